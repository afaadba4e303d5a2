/*
 * Checks the BTC simulator's tracked structures at three levels: their JSON text, the file on
 * disk, and the match between a suggestion and a tracked structure. trava() builds a full
 * structure in memory and kUma holds an exact text; trocar() edits such texts to make variants.
 * The disk tests each work in their own PastaTemporaria, going through gravar() and carregar() and
 * comparing the bytes left in the file. The suggestion tests at the end use memory alone.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <limits>

#include "arquivo_atomico.hpp"
#include "falhas_do_sistema.hpp"
#include "pasta_temporaria.hpp"
#include "simulador_btc/carteira.hpp"

using namespace qor::app::simulador_btc;
using namespace std::chrono;
using qor::data::EstruturaSugerida;
using qor::data::PernaSugerida;
using qor::teste::PastaTemporaria;

namespace {

// local_days carries no time zone, so a fixture's wall-clock time is the same on each machine.
// depois counts from midnight: 14h + 3min + 7s + 123456700ns gives 14:03:07.123456700.
DataHora instante(year_month_day d, nanoseconds depois) { return local_days{d} + depois; }

Preenchimento fill(std::string simbolo, bool comprada, std::string situacao, double qtd, double preco, double taxa) {
    return {std::move(simbolo), comprada, 4711, "qorTravaAlt1765000000000", std::move(situacao), qtd, preco, taxa};
}

// A bull call spread taken on 10 Dec 2026, sent to the test network, one leg later zeroed.
Acompanhada trava() {
    Acompanhada a;
    a.registrada = instante(2026y / December / 10d, 14h + 3min + 7s + 123456700ns);
    a.vencimento = 2026y / December / 26d;
    a.nome = "Trava de alta";
    a.vies = "alta";
    a.modelo = "gpt-x";
    a.motivo = "parede de call em 100 mil";
    a.risco = "perde o débito \"todo\"";
    a.spot = 95000.5;
    // Agrees with the legs below: 1190 received for the 100000 call minus 1500 paid for the 95000
    // call is -310.
    a.caixa = -310.0;
    a.pernas = {{"BTC-261226-95000-C", 95000, true, true, 1, 1500}, {"BTC-261226-100000-C", 100000, true, false, 1, 1190}};
    Envio e;
    e.ambiente = Ambiente::Demo;
    e.quando = instante(2026y / December / 10d, 14h + 5min + 500ms);
    e.vencimento = a.vencimento;
    e.pernas = {fill("BTC-261226-95000-C", true, "FILLED", 0.1, 1500, 0.3),
                fill("BTC-261226-100000-C", false, "FILLED", 0.1, 1190, 0.2)};
    e.alvo = a.registrada;
    a.execucao = e;
    return a;
}

// Compared byte for byte, so the two-space indentation, the empty list on one line and the lack of
// a final line break are all part of the expected format.
constexpr std::string_view kVazia = "{\n  \"estruturas\": []\n}";

// Serves as both input and expected output: it must load, and writing what was loaded must give
// the same bytes. Key order, indentation, the .0 on whole numbers and the explicit nulls all
// count.
constexpr std::string_view kUma = R"({
  "estruturas": [
    {
      "registrada": "2026-12-10T14:03:07.123456700",
      "vencimento": "2026-12-26",
      "nome": "Venda de put",
      "vies": "alta",
      "modelo": "m",
      "motivo": "suporte",
      "risco": "queda",
      "spot": 95000.0,
      "caixa": 700.0,
      "pernas": [
        {
          "simbolo": "BTC-261226-90000-P",
          "strike": 90000.0,
          "call": false,
          "comprada": false,
          "quantidade": 1.0,
          "preco": 700.0
        }
      ],
      "liquidacao": null,
      "execucao": null,
      "zeragem": null
    }
  ]
})";

// Puts raw text on disk without going through gravar(), so a test can plant a broken or
// half-written file. Binary mode keeps line breaks untouched on Windows, since later checks
// compare bytes.
void escrever(const std::filesystem::path& p, std::string_view t) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary);
    f << t;
}

// Replaces the first match alone: "id": 4711 stands in both fills of trava()'s run and just the
// first one changes. A piece that is not found fails the test instead of letting the unedited text
// pass for a variant. ASSERT_NE would not compile here, because it returns void from a function
// that returns a string.
std::string trocar(std::string s, std::string_view de, std::string_view para) {
    const auto i = s.find(de);
    EXPECT_NE(i, std::string::npos) << de;
    if (i != std::string::npos) s.replace(i, de.size(), para);
    return s;
}

}  // namespace

TEST(CarteiraBtc, ListaVaziaEmTresLinhasSemQuebraNoFim) {
    EXPECT_EQ(texto_da_carteira(Carteira{}), kVazia);
    auto lido = ler_carteira(kVazia);
    ASSERT_TRUE(lido);
    EXPECT_TRUE(lido->estruturas.empty());
}

TEST(CarteiraBtc, TextoDeUmaEstruturaComChavesNaOrdemENulos) {
    auto lido = ler_carteira(kUma);
    ASSERT_TRUE(lido) << lido.error().texto();
    ASSERT_EQ(lido->estruturas.size(), 1u);
    EXPECT_EQ(lido->estruturas[0].registrada, instante(2026y / December / 10d, 14h + 3min + 7s + 123456700ns));
    EXPECT_EQ(texto_da_carteira(*lido), kUma);
}

TEST(CarteiraBtc, IdaEVoltaComExecucaoZeragemELiquidacao) {
    Carteira c;
    c.estruturas.push_back(trava());
    Acompanhada z = trava();
    // The two structures differ by 100 ns in registrada (.123456700 against .123456800), so a
    // writer that rounded to microseconds would break the equality below.
    z.registrada += 100ns;
    Envio zerar = *z.execucao;
    // The closing run reverses each side: the bought 95000 call is sold and the sold 100000 call
    // is bought. That second leg expired with 0 filled, so desmontadas holds the buy that undoes
    // the first sale. Together they fill the list and the failure text that trava() leaves empty.
    zerar.proposito = Proposito::Zerar;
    zerar.pernas = {fill("BTC-261226-95000-C", false, "FILLED", 0.1, 1700, 0.3),
                    fill("BTC-261226-100000-C", true, "EXPIRED", 0, 1300, 0)};
    zerar.desmontadas = {fill("BTC-261226-95000-C", true, "FILLED", 0.1, 1710, 0.3)};
    zerar.falha = "a perna BTC-261226-100000-C não executou; fica aberta na conta: BTC-261226-100000-C";
    zerar.alvo.reset();
    z.zeragem = zerar;
    z.liquidacao = Liquidacao{101000.25, 4690};
    c.estruturas.push_back(z);
    const std::string t = texto_da_carteira(c);
    auto lido = ler_carteira(t);
    ASSERT_TRUE(lido) << lido.error().texto();
    EXPECT_EQ(*lido, c);
    // A round trip can't reveal a wrong spelling that writer and reader share, so the stored words
    // are checked as well.
    EXPECT_NE(t.find("\"proposito\": \"zerar\""), std::string::npos);
    EXPECT_NE(t.find("\"alvo\": null"), std::string::npos);
    EXPECT_NE(t.find("\"quando\": \"2026-12-10T14:05:00.500\""), std::string::npos);
    EXPECT_NE(t.find("perde o débito \\\"todo\\\""), std::string::npos);
}

TEST(CarteiraBtc, FracaoDoSegundoComMenosDigitosExatos) {
    struct Caso {
        nanoseconds fracao;
        const char* texto;
    };
    // The fraction is written in groups of three digits, as few as keep the value exact: 0 ns
    // gives none, 250 ms gives .250, 123 us gives .000123 and 100 ns needs all nine digits,
    // .000000100.
    const Caso casos[] = {
        {0ns, "\"2026-12-10T14:00:00\""},
        {250ms, "\"2026-12-10T14:00:00.250\""},
        {500ms, "\"2026-12-10T14:00:00.500\""},
        {123us, "\"2026-12-10T14:00:00.000123\""},
        {100ns, "\"2026-12-10T14:00:00.000000100\""},
        {123456700ns, "\"2026-12-10T14:00:00.123456700\""},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.texto);
        Carteira c;
        Acompanhada a = trava();
        a.registrada = instante(2026y / December / 10d, 14h + k.fracao);
        a.execucao->quando = a.registrada;
        c.estruturas.push_back(a);
        const std::string t = texto_da_carteira(c);
        // k.texto includes both quotes, so a time written with extra zeros would not match.
        EXPECT_NE(t.find(std::string("\"registrada\": ") + k.texto), std::string::npos) << t;
        EXPECT_NE(t.find(std::string("\"quando\": ") + k.texto), std::string::npos);
        auto lido = ler_carteira(t);
        ASSERT_TRUE(lido);
        EXPECT_EQ(lido->estruturas[0].registrada, a.registrada);
        EXPECT_EQ(lido->estruturas[0].execucao->quando, a.registrada);
    }
}

TEST(CarteiraBtc, RegrasDeLeitura) {
    Carteira c;
    c.estruturas.push_back(trava());
    const std::string base = texto_da_carteira(c);
    const std::string uma(kUma);
    struct Caso {
        const char* nome;
        std::string texto;
        bool valido;
    };
    // Unknown keys are ignored and a missing optional key is accepted, but a missing required key,
    // a repeated key or a value of the wrong type refuses the whole text. Absent and null differ:
    // a run without desmontadas or proposito loads, one with either set to null does not. The edit
    // for "envio sem pernas" searches with the deeper indentation of the run's list, so the
    // structure's own legs stay in place; "x" is just an unknown key, which leaves the missing
    // pernas as the cause.
    const std::vector<Caso> casos = {
        {"objeto vazio", "{}", true},
        {"chave desconhecida", trocar(uma, "\"vies\": \"alta\",", "\"vies\": \"alta\", \"cor\": [1, {\"a\": null}],"), true},
        {"opcionais ausentes", trocar(uma, ",\n      \"liquidacao\": null,\n      \"execucao\": null,\n      \"zeragem\": null", ""),
         true},
        {"fill com chave futura", trocar(base, "\"taxa\": 0.3", "\"taxa\": 0.3, \"novo\": 1"), true},
        {"envio sem proposito", trocar(base, "\"proposito\": \"montar\",", ""), true},
        {"envio sem desmontadas, falha nem alvo",
         trocar(trocar(trocar(base, "\"desmontadas\": [],", ""), "\"falha\": null,", ""),
                ",\n        \"alvo\": \"2026-12-10T14:03:07.123456700\"", ""),
         true},
        {"papel aceito na leitura", trocar(base, "\"demo\"", "\"papel\""), true},
        {"sem caixa", trocar(uma, "\"caixa\": 700.0,", ""), false},
        {"spot nulo", trocar(uma, "\"spot\": 95000", "\"spot\": null"), false},
        {"perna sem preco", trocar(uma, ",\n          \"preco\": 700.0", ""), false},
        {"chave repetida na estrutura", trocar(uma, "\"vies\": \"alta\",", "\"vies\": \"alta\", \"vies\": \"alta\","), false},
        {"chave repetida na perna", trocar(uma, "\"call\": false,", "\"call\": false, \"call\": false,"), false},
        {"chave repetida no fill", trocar(base, "\"taxa\": 0.3", "\"taxa\": 0.3, \"taxa\": 0.3"), false},
        {"chave repetida no topo", "{\"estruturas\": [], \"estruturas\": []}", false},
        {"data impossível", trocar(uma, "2026-12-26", "2026-02-30"), false},
        {"registrada sem hora", trocar(uma, "2026-12-10T14:03:07.123456700", "2026-12-10"), false},
        {"texto depois do valor", uma + " x", false},
        {"envio sem pernas", trocar(base, "\"pernas\": [\n          {\n            \"simbolo\": \"BTC-261226-95000-C\"",
                                    "\"x\": [\n          {\n            \"simbolo\": \"BTC-261226-95000-C\""),
         false},
        {"fill sem taxa", trocar(base, ",\n            \"taxa\": 0.3", ""), false},
        {"ambiente em maiúsculas", trocar(base, "\"demo\"", "\"Demo\""), false},
        {"proposito desconhecido", trocar(base, "\"montar\"", "\"abrir\""), false},
        {"proposito nulo", trocar(base, "\"proposito\": \"montar\"", "\"proposito\": null"), false},
        {"desmontadas nula", trocar(base, "\"desmontadas\": []", "\"desmontadas\": null"), false},
        {"id fracionário", trocar(base, "\"id\": 4711", "\"id\": 4711.5"), false},
        {"call como texto", trocar(uma, "\"call\": false", "\"call\": \"false\""), false},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        auto r = ler_carteira(k.texto);
        EXPECT_EQ(r.has_value(), k.valido) << (r ? "" : r.error().texto()) << "\n" << k.texto;
    }
    // The defaults of an older run.
    const std::string sem_alvo = trocar(base, ",\n        \"alvo\": \"2026-12-10T14:03:07.123456700\"", "");
    // alvo comes last in its object, so it was cut together with the comma before it; a comma left
    // over would make the JSON invalid and hide the defaults being tested.
    auto antigo = ler_carteira(trocar(trocar(trocar(sem_alvo, "\"desmontadas\": [],", ""), "\"falha\": null,", ""),
                                      "\"proposito\": \"montar\"", "\"outra\": 0"));
    ASSERT_TRUE(antigo) << antigo.error().texto();
    const Envio& e = *antigo->estruturas[0].execucao;
    EXPECT_TRUE(e.desmontadas.empty());
    EXPECT_FALSE(e.falha);
    EXPECT_FALSE(e.alvo);
    EXPECT_EQ(e.proposito, Proposito::Montar);
}

// The status must match in upper case and the filled quantity must be above zero. Quantity 1 with
// DESCONHECIDA is no fill, and a NaN quantity fails too, because NaN is not greater than anything.
TEST(CarteiraBtc, FillExecutadoSoComFilledMaiusculoEQuantidade) {
    EXPECT_TRUE(executada(fill("X", true, "FILLED", 0.01, 1, 0)));
    EXPECT_FALSE(executada(fill("X", true, "filled", 0.01, 1, 0)));
    EXPECT_FALSE(executada(fill("X", true, "FILLED", 0, 1, 0)));
    EXPECT_FALSE(executada(fill("X", true, "DESCONHECIDA", 1, 1, 0)));
    EXPECT_FALSE(executada(fill("X", true, "FILLED", std::numeric_limits<double>::quiet_NaN(), 1, 0)));
}

TEST(CarteiraBtc, CarregarEGravarCadaCorretoraNoSeuArquivo) {
    PastaTemporaria pasta;
    const auto estado = pasta / "contas" / "sem-conta";

    auto vazia = carregar(true, estado);  // no file: empty, no notice
    EXPECT_TRUE(vazia.registro.estruturas.empty());
    EXPECT_TRUE(vazia.registro.deribit);
    EXPECT_FALSE(vazia.aviso);

    Carteira binance;
    binance.estruturas.push_back(trava());
    ASSERT_TRUE(gravar(binance, estado));  // creates the folders
    Carteira deribit;
    deribit.deribit = true;
    ASSERT_TRUE(gravar(deribit, estado));
    // The deribit flag picks the file and is not part of the text, so an empty Deribit list gives
    // the same bytes as an empty Binance one. carregar() sets the flag from its argument.
    EXPECT_EQ(*qor::data::ler_arquivo(estado / "simulador-btc-deribit.json"), kVazia);
    // The Deribit list was saved after this one, so this also shows that one save leaves the other
    // file alone.
    EXPECT_EQ(*qor::data::ler_arquivo(estado / "simulador-btc.json"), texto_da_carteira(binance));

    auto lida = carregar(false, estado);
    EXPECT_EQ(lida.registro, binance);
    EXPECT_FALSE(lida.registro.deribit);
    EXPECT_FALSE(lida.aviso);

    // An unknown key (a later version's) loads with a notice, and the save never drops it.
    const std::string com_novo = trocar(std::string(kUma), "\"vies\"", "\"novo\": 1, \"vies\"");
    escrever(estado / "simulador-btc-deribit.json", com_novo);
    auto com_extra = carregar(true, estado);
    ASSERT_EQ(com_extra.registro.estruturas.size(), 1u);
    ASSERT_TRUE(com_extra.aviso);
    // Writing out the known fields alone would lose "novo", so gravar() has to refuse and leave
    // the file's bytes as they were.
    EXPECT_FALSE(gravar(com_extra.registro, estado));
    EXPECT_EQ(*qor::data::ler_arquivo(estado / "simulador-btc-deribit.json"), com_novo);
}

TEST(CarteiraBtc, NumeroNaoFinitoRecusadoAntesDeGravar) {
    PastaTemporaria pasta;
    Carteira c;
    c.estruturas.push_back(trava());
    ASSERT_TRUE(gravar(c, pasta.caminho()));
    const std::string bom = *qor::data::ler_arquivo(pasta / "simulador-btc.json");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // One bad number at a time, at different depths: the structure, a leg, the settlement and a
    // fill. JSON can't express NaN or infinity, so each must be stopped before the good file is
    // replaced, with an error that names the structure.
    const std::vector<std::function<void(Acompanhada&)>> estragos = {
        [&](Acompanhada& a) { a.spot = nan; },
        [&](Acompanhada& a) { a.caixa = inf; },
        [&](Acompanhada& a) { a.pernas[1].preco = nan; },
        [&](Acompanhada& a) { a.liquidacao = Liquidacao{100000, nan}; },
        [&](Acompanhada& a) { a.execucao->pernas[0].taxa = nan; },
    };
    for (std::size_t i = 0; i < estragos.size(); ++i) {
        SCOPED_TRACE(i);
        Carteira ruim = c;
        estragos[i](ruim.estruturas[0]);
        auto r = gravar(ruim, pasta.caminho());
        ASSERT_FALSE(r);
        EXPECT_NE(r.error().find("Trava de alta"), std::string::npos) << r.error();
        EXPECT_EQ(*qor::data::ler_arquivo(pasta / "simulador-btc.json"), bom);
    }
}

TEST(CarteiraBtc, ArquivoIlegivelFicaGuardadoComAvisoENuncaESobrescrito) {
    PastaTemporaria pasta;
    // The JSON itself is well formed; the repeated caixa is what makes it unreadable. Keeping
    // either 700 or 7 would be a guess, so the whole file is refused.
    const std::string quebrado = trocar(std::string(kUma), "\"caixa\": 700.0,", "\"caixa\": 700.0, \"caixa\": 7,");
    escrever(pasta / "simulador-btc.json", quebrado);
    auto lida = carregar(false, pasta.caminho());
    EXPECT_TRUE(lida.registro.estruturas.empty());
    ASSERT_TRUE(lida.aviso);
    EXPECT_NE(lida.aviso->find("simulador-btc.json"), std::string::npos) << *lida.aviso;
    EXPECT_EQ(*qor::data::ler_arquivo(pasta / "simulador-btc.json.ilegivel"), quebrado);
    // The next save writes the list in memory; the bad file's copy stays for the user.
    ASSERT_TRUE(gravar(lida.registro, pasta.caminho()));
    EXPECT_EQ(*qor::data::ler_arquivo(pasta / "simulador-btc.json.ilegivel"), quebrado);
}

TEST(CarteiraBtc, QuedaNoMeioDaGravacaoDeixaOArquivoAnteriorLegivel) {
    for (bool deribit : {false, true}) {
        SCOPED_TRACE(deribit);
        PastaTemporaria pasta;
        Carteira c;
        c.deribit = deribit;
        c.estruturas.push_back(trava());
        if (deribit) c.estruturas[0].execucao.reset();
        ASSERT_TRUE(gravar(c, pasta.caminho()));
        const auto arquivo = caminho_da_carteira(deribit, pasta.caminho());

        // The rename that would put the new text in place fails: the old file stays whole.
        Carteira mais = c;
        // push_back may take an element of the same vector; the standard requires this to work
        // even when the storage grows. The copy is then moved 1 s later to keep registrada, the
        // key that achar() looks up, distinct.
        mais.estruturas.push_back(mais.estruturas[0]);
        mais.estruturas[1].registrada += 1s;
        // Makes the rename onto arquivo fail with EIO. The fault must not outlast this save,
        // because the last gravar() of the round writes to the same path and has to succeed.
        qor::teste::falhar_renomeacao_para(arquivo, EIO);
        EXPECT_FALSE(gravar(mais, pasta.caminho()));
        EXPECT_EQ(carregar(deribit, pasta.caminho()).registro, c);

        // What a crash after writing the temporary file and before the rename leaves behind.
        escrever(qor::data::caminho_parcial(arquivo), "{\"estruturas\": [");
        // The cut-off temporary text must be neither read nor reported, and the next save has to
        // get past it.
        auto lida = carregar(deribit, pasta.caminho());
        EXPECT_EQ(lida.registro, c);
        EXPECT_FALSE(lida.aviso);
        ASSERT_TRUE(gravar(mais, pasta.caminho()));
        EXPECT_EQ(carregar(deribit, pasta.caminho()).registro, mais);
    }
}

namespace {

PernaSugerida sugerida(std::string simbolo, bool vendida) {
    PernaSugerida p;
    p.simbolo = std::move(simbolo);
    p.vendida = vendida;
    return p;
}

EstruturaSugerida sugestao(Data venc, std::vector<PernaSugerida> pernas) {
    EstruturaSugerida s;
    s.estrutura = "Trava de alta";
    s.vencimento = venc;
    s.pernas = std::move(pernas);
    return s;
}

}  // namespace

TEST(CarteiraBtc, SugestaoCorrespondeAAcompanhadaMaisRecenteNaoLiquidada) {
    const Data venc = 2026y / December / 26d;
    Acompanhada enviada = trava();  // 95000 C bought, 100000 C sold, sent
    // An hour newer and without an execution, so it separates the two answers: it is the structure
    // found, yet it does not count as sent.
    Acompanhada papel = trava();
    papel.registrada += 1h;
    papel.execucao.reset();
    // The newest of the three, at 16:03:07. It keeps its legs and execution, so it is passed over
    // because of the settlement alone.
    Acompanhada liquidada = trava();
    liquidada.registrada += 2h;
    liquidada.liquidacao = Liquidacao{1, 2};

    const auto mesma = sugestao(venc, {sugerida("BTC-261226-95000-C", false), sugerida("BTC-261226-100000-C", true)});
    // Reverses both the order of the legs and their sides, and still has to match: the expiry and
    // the symbols decide, not who buys or sells.
    const auto invertida = sugestao(venc, {sugerida("BTC-261226-100000-C", false), sugerida("BTC-261226-95000-C", true)});
    const auto outro_venc = sugestao(2026y / December / 27d, mesma.pernas);
    const auto menos = sugestao(venc, {sugerida("BTC-261226-95000-C", false)});
    // Differs from a match by the final lower-case c alone, so symbols are compared exactly.
    const auto caixa = sugestao(venc, {sugerida("BTC-261226-95000-C", false), sugerida("BTC-261226-100000-c", true)});
    const auto sem_pernas = sugestao(venc, {});

    struct Caso {
        const char* nome;
        std::vector<Acompanhada> lista;
        EstruturaSugerida s;
        std::optional<DataHora> achada;
        bool enviada;
    };
    // With {enviada, papel} the newest match is papel, at 15:03:07, and its execution alone
    // counts, so the answer is false although the older structure was sent. With {enviada,
    // liquidada} the settled one is skipped and the older one answers, giving true.
    const std::vector<Caso> casos = {
        {"lista vazia", {}, mesma, std::nullopt, false},
        {"mesmos símbolos", {enviada}, mesma, enviada.registrada, true},
        {"outra ordem e lados trocados", {enviada}, invertida, enviada.registrada, true},
        {"outro vencimento", {enviada}, outro_venc, std::nullopt, false},
        {"outro número de pernas", {enviada}, menos, std::nullopt, false},
        {"símbolo com outra caixa", {enviada}, caixa, std::nullopt, false},
        {"liquidada nunca corresponde", {liquidada}, mesma, std::nullopt, false},
        {"a mais recente responde sozinha", {enviada, papel}, mesma, papel.registrada, false},
        {"liquidada mais recente é pulada", {enviada, liquidada}, mesma, enviada.registrada, true},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        Carteira c;
        c.estruturas = k.lista;
        const Acompanhada* a = achar_acompanhada(c, k.s);
        EXPECT_EQ(a ? std::optional(a->registrada) : std::nullopt, k.achada);
        EXPECT_EQ(sugerida_ja_enviada(c, k.s), k.enviada);
    }
    // A suggestion without legs matches an unsettled structure without legs of the same expiry.
    Acompanhada vazia = papel;
    vazia.pernas.clear();
    Carteira c;
    c.estruturas = {vazia};
    // Both look-ups return a pointer into c.estruturas and not to a copy, so it can dangle once
    // that vector grows or is replaced.
    EXPECT_EQ(achar_acompanhada(c, sem_pernas), &c.estruturas[0]);
    EXPECT_EQ(c.achar(vazia.registrada), &c.estruturas[0]);
    EXPECT_EQ(c.achar(vazia.registrada + 100ns), nullptr);
}
