/*
 * Turns a Carteira into the JSON text of its state file and back. Each record is described once,
 * as keys tied to struct fields, and kArquivo joins those descriptions with a check for numbers
 * that are not finite; reading, writing, loading and import checking all go through it and so
 * share one layout. The mode is not part of the text: carregar sets it from its argument, and the
 * one-argument gravar picks the file by it. Loading also brings a real instance back switched off,
 * so a restart alone does not resume its trading.
 */
#include "pontas/arquivo.hpp"

#include <cmath>

#include <fmt/format.h>

#include "ajustes/pastas.hpp"
#include "ajustes/campos_de_estado.hpp"

namespace qor::app::pontas {

namespace js = data::json;

namespace {

// These tables give the names used in the file. The descriptions below hand over just the names,
// so position ties a name to its enumerator: "AsDuas" comes first here and first in Lados.
// Reordering an enum without its table would change the meaning of files already saved, and
// renaming an entry would make them fail to read, since an unknown name is an error.
constexpr std::string_view kNomesLados[] = {"AsDuas", "SoComprado", "SoVendido"};
constexpr std::string_view kNomesMotivo[] = {"Alvo", "Stop", "Tempo", "Mao"};
constexpr std::string_view kNomesLado[] = {"Comprado", "Vendido"};
constexpr std::string_view kNomesAmbiente[] = {"Papel", "Demo", "Real"};

constexpr std::string_view kRecadoDaRestauracao =
    "O app foi fechado com o setup ligado. No modo real ele volta desligado de propósito: ligue de novo quando "
    "quiser que ele mande ordem. O que estiver no livro da Binance continua lá.";

// The number after the struct's name marks the required keys, bit 0 standing for the first field.
// Here it is 0, so a file may leave out any of them. In kArmadas below, bits 0, 1, 2 and 5 require
// candle, maxima, minima and recado. Since the bits go by position, inserting a field in the
// middle of a record shifts the meaning of its mask. Reading takes any value for minutos; whether
// the parameters are usable is the business of Setup::validar.
const auto kSetup = estado::registro<Setup>(
    "struct Setup", 0, estado::campo("minutos", &Setup::minutos), estado::campo("alvo_pct", &Setup::alvo_pct),
    estado::campo("stop_pct", &Setup::stop_pct),
    estado::campo("lados", &Setup::lados, estado::enumeracao<Lados>("enum Lados", kNomesLados)),
    estado::campo("recuo_pct", &Setup::recuo_pct), estado::campo("furo_pct", &Setup::furo_pct),
    estado::campo("distancia_minima_pct", &Setup::distancia_minima_pct),
    estado::campo("minutos_maximos", &Setup::minutos_maximos), estado::campo("risco_pct", &Setup::risco_pct),
    estado::campo("capital", &Setup::capital), estado::campo("alavancagem_maxima", &Setup::alavancagem_maxima),
    estado::campo("taxa_maker_pct", &Setup::taxa_maker_pct), estado::campo("taxa_taker_pct", &Setup::taxa_taker_pct),
    estado::campo("escorregada_pct", &Setup::escorregada_pct), estado::campo("funding_pct", &Setup::funding_pct));

// The array form must hold all six values: `compra` and `venda` may be null there, not left off.
const auto kArmadas = estado::registro_em_lista<Armadas>(
    "struct Armadas", (1ULL << 0) | (1ULL << 1) | (1ULL << 2) | (1ULL << 5), js::todos_os_campos(6),
    estado::campo("candle", &Armadas::candle), estado::campo("maxima", &Armadas::maxima),
    estado::campo("minima", &Armadas::minima), estado::campo("compra", &Armadas::compra),
    estado::campo("venda", &Armadas::venda), estado::campo("recado", &Armadas::recado));

// All six keys are required, because a trade whose entry lacks its price, quantity, stop or target
// could not be followed or closed with a right result. kOperacao uses this description for its
// first field, so it has to be defined before it.
const auto kAberta = estado::registro<Aberta>(
    "struct Aberta", js::todos_os_campos(6), estado::campo("quando", &Aberta::quando),
    estado::campo("lado", &Aberta::lado, estado::enumeracao<Lado>("enum Lado", kNomesLado)),
    estado::campo("preco", &Aberta::preco), estado::campo("quantidade", &Aberta::quantidade),
    estado::campo("stop", &Aberta::stop), estado::campo("alvo", &Aberta::alvo));

// The first five keys are required; the others may be missing (none, false, 0). In the
// array form only `apurado`, `inicio_ms`, `taxas` and `inicio_id` may be left off at the end;
// `inicio_id` is written only when known, so a simulation file is as it always was.
const auto kOperacao = estado::registro_em_lista<Operacao>(
    "struct Operacao", js::todos_os_campos(5), js::todos_os_campos(9), estado::campo("aberta", &Operacao::aberta, kAberta),
    estado::campo("candle", &Operacao::candle), estado::campo("maxima", &Operacao::maxima),
    estado::campo("minima", &Operacao::minima), estado::campo("porque", &Operacao::porque),
    estado::campo("fim", &Operacao::fim), estado::campo("preco_saida", &Operacao::preco_saida),
    estado::campo("motivo", &Operacao::motivo,
                  estado::opcional(estado::enumeracao<Motivo>("enum Motivo", kNomesMotivo))),
    estado::campo("resultado", &Operacao::resultado), estado::campo("apurado", &Operacao::apurado),
    estado::campo("inicio_ms", &Operacao::inicio_ms), estado::campo("taxas", &Operacao::taxas),
    estado::campo_se_houver("inicio_id", &Operacao::inicio_id, estado::I64{}));

// Both ids are required: a tip is recognised after a restart by what is stored here, so an entry
// with one of them missing fails the read.
const auto kPontaEnviada = estado::registro<PontaEnviada>("struct PontaEnviada", js::todos_os_campos(2),
                                                          estado::campo("id", &PontaEnviada::id),
                                                          estado::campo("id_cliente", &PontaEnviada::id_cliente));

// Side, price and time are required, since a fill is matched to such a tip by side and price. The
// client id is written only when there is one, so an entry without it has three keys.
const auto kPontaSemResposta = estado::registro<PontaSemResposta>(
    "struct PontaSemResposta", js::todos_os_campos(3), estado::campo("compra", &PontaSemResposta::compra),
    estado::campo("preco", &PontaSemResposta::preco), estado::campo("desde_ms", &PontaSemResposta::desde_ms),
    estado::campo_se_houver("id_cliente", &PontaSemResposta::id_cliente, estado::Texto{}));

// The first three keys are required; inicio_id is left out when it is 0, which means not known. An
// entry with inicio_id 0 is therefore written with three keys and one with inicio_id 55 with four.
const auto kSaidaAConferir = estado::registro<SaidaAConferir>(
    "struct SaidaAConferir", js::todos_os_campos(3), estado::campo("stop", &SaidaAConferir::stop),
    estado::campo("inicio_ms", &SaidaAConferir::inicio_ms), estado::campo("ordem", &SaidaAConferir::ordem, estado::I64{}),
    estado::campo_se_houver("inicio_id", &SaidaAConferir::inicio_id, estado::I64{}));

// Both keys are required: the quantity bounds what a stop may have sold, and it means nothing
// without the id of its stop. The quantity is also checked in numero_invalido below.
const auto kQuantidadeDoStop = estado::registro<QuantidadeDoStop>(
    "struct QuantidadeDoStop", js::todos_os_campos(2), estado::campo("id_cliente", &QuantidadeDoStop::id_cliente),
    estado::campo("quantidade", &QuantidadeDoStop::quantidade));

// The first stored number that could not be read back, described for the user.
std::optional<std::string> numero_invalido(const Carteira& c) {
    // JSON has no form for NaN or infinity, so one such value would give a file that cannot be
    // loaded again. The checks stop at the first hit and return its text; nothing returned means
    // none was found. A new stored double needs its own line here, as the description of the
    // fields does not add one.
    const Setup& s = c.setup;
    for (double v : {s.alvo_pct, s.stop_pct, s.recuo_pct, s.furo_pct, s.distancia_minima_pct, s.risco_pct, s.capital,
                     s.alavancagem_maxima, s.taxa_maker_pct, s.taxa_taker_pct, s.escorregada_pct, s.funding_pct}) {
        if (!std::isfinite(v)) return std::string("um parâmetro do setup não é um número válido");
    }
    if (!std::isfinite(c.ultimo_preco)) return std::string("o último preço lido não é um número válido");
    for (const auto& p : c.pontas_sem_resposta) {
        if (!std::isfinite(p.preco)) return std::string("uma ponta sem resposta tem um preço inválido");
    }
    for (const auto& q : c.quantidade_do_stop) {
        if (!std::isfinite(q.quantidade)) return std::string("um stop guardado tem uma quantidade inválida");
    }
    // compra and venda are optional, as one tip of the pair may have stayed out, so they go
    // through estado::finito instead of std::isfinite.
    if (c.no_livro && !(std::isfinite(c.no_livro->maxima) && std::isfinite(c.no_livro->minima) &&
                        estado::finito(c.no_livro->compra) && estado::finito(c.no_livro->venda))) {
        return std::string("as pontas no livro têm um número inválido");
    }
    for (std::size_t i = 0; i < c.operacoes.size(); ++i) {
        const Operacao& o = c.operacoes[i];
        const Aberta& a = o.aberta;
        const bool ok = std::isfinite(a.preco) && std::isfinite(a.quantidade) && std::isfinite(a.stop) &&
                        std::isfinite(a.alvo) && std::isfinite(o.maxima) && std::isfinite(o.minima) &&
                        estado::finito(o.preco_saida) && estado::finito(o.resultado) && estado::finito(o.taxas);
        // The number in the text counts from 1 for the user: a bad value at index 0 is reported as
        // "a operação 1", the oldest trade.
        if (!ok) return fmt::format("a operação {} tem um número inválido", i + 1);
    }
    return std::nullopt;
}

// Ties the whole record to its keys. No key is required at this level, so a file written before a
// field existed still reads. The fields from pontas_enviadas on use campo_se_houver and are
// written only when they hold something, which keeps a file with nothing at stake in the older
// layout. A field of Carteira not listed here, such as modo_real or posicao_lida, is not saved and
// starts from its default on each load. Changing a key's name would orphan the value stored under
// the old one.
const auto kArquivo = estado::arquivo<Carteira>(
    estado::registro<Carteira>(
        "struct Carteira", 0, estado::campo("setup", &Carteira::setup, kSetup), estado::campo("ligado", &Carteira::ligado),
        estado::campo("desde", &Carteira::desde), estado::campo("operacoes", &Carteira::operacoes, estado::lista(kOperacao)),
        estado::campo("candles_sem_execucao", &Carteira::candles_sem_execucao),
        estado::campo("candles_ambiguos", &Carteira::candles_ambiguos),
        estado::campo("ultimo_recado", &Carteira::ultimo_recado), estado::campo("ultimo_preco", &Carteira::ultimo_preco),
        estado::campo("no_livro", &Carteira::no_livro, estado::opcional(kArmadas)),
        estado::campo("negocios_desde_ms", &Carteira::negocios_desde_ms),
        estado::campo("ambiente", &Carteira::ambiente,
                      estado::opcional(estado::enumeracao<data::Ambiente>("enum Ambiente", kNomesAmbiente))),
        estado::campo_se_houver("pontas_enviadas", &Carteira::pontas_enviadas, estado::lista(kPontaEnviada)),
        estado::campo_se_houver("saidas_da_operacao", &Carteira::saidas_da_operacao, estado::lista(estado::I64{})),
        estado::campo_se_houver("stops_da_operacao", &Carteira::stops_da_operacao, estado::lista(estado::Texto{})),
        estado::campo_se_houver("alvos_da_operacao", &Carteira::alvos_da_operacao, estado::lista(estado::I64{})),
        estado::campo_se_houver("ordens_no_livro", &Carteira::ordens_no_livro, estado::lista(estado::Texto{})),
        estado::campo_se_houver("entrada_da_anterior", &Carteira::entrada_da_anterior, estado::Numero{}),
        estado::campo_se_houver("negocios_desde_id", &Carteira::negocios_desde_id, estado::I64{}),
        estado::campo_se_houver("fechamentos_da_operacao", &Carteira::fechamentos_da_operacao,
                                estado::lista(estado::I64{})),
        estado::campo_se_houver("pontas_sem_resposta", &Carteira::pontas_sem_resposta,
                                estado::lista(kPontaSemResposta)),
        estado::campo_se_houver("fechamentos_sem_resposta", &Carteira::fechamentos_sem_resposta,
                                estado::lista(estado::Texto{})),
        estado::campo_se_houver("stops_sem_resposta", &Carteira::stops_sem_resposta, estado::lista(estado::Texto{})),
        estado::campo_se_houver("alvos_sem_resposta", &Carteira::alvos_sem_resposta, estado::lista(estado::Texto{})),
        estado::campo_se_houver("saidas_a_conferir", &Carteira::saidas_a_conferir, estado::lista(kSaidaAConferir)),
        estado::campo_se_houver("quantidade_do_stop", &Carteira::quantidade_do_stop, estado::lista(kQuantidadeDoStop))),
    numero_invalido);

}  // namespace

// Only the last trade can be open, so looking at the back is enough, and the test for an empty
// list must come first because back() on an empty vector is undefined. The pointer goes into
// operacoes: adding a trade may move the elements and leave it dangling, so take it again after
// any change to the list.
Operacao* Carteira::operacao_aberta() {
    return !operacoes.empty() && operacoes.back().em_aberto() ? &operacoes.back() : nullptr;
}

const Operacao* Carteira::operacao_aberta() const {
    return !operacoes.empty() && operacoes.back().em_aberto() ? &operacoes.back() : nullptr;
}

bool mesmo_registro_gravado(const Carteira& a, const Carteira& b) {
    return a.setup == b.setup && a.ligado == b.ligado && a.desde == b.desde && a.operacoes == b.operacoes &&
           a.candles_sem_execucao == b.candles_sem_execucao && a.candles_ambiguos == b.candles_ambiguos &&
           a.ultimo_recado == b.ultimo_recado && a.ultimo_preco == b.ultimo_preco && a.no_livro == b.no_livro &&
           a.negocios_desde_ms == b.negocios_desde_ms && a.ambiente == b.ambiente &&
           a.pontas_enviadas == b.pontas_enviadas && a.saidas_da_operacao == b.saidas_da_operacao &&
           a.alvos_da_operacao == b.alvos_da_operacao &&
           a.stops_da_operacao == b.stops_da_operacao && a.ordens_no_livro == b.ordens_no_livro &&
           a.entrada_da_anterior == b.entrada_da_anterior && a.negocios_desde_id == b.negocios_desde_id &&
           a.fechamentos_da_operacao == b.fechamentos_da_operacao && a.pontas_sem_resposta == b.pontas_sem_resposta &&
           a.fechamentos_sem_resposta == b.fechamentos_sem_resposta && a.stops_sem_resposta == b.stops_sem_resposta &&
           a.alvos_sem_resposta == b.alvos_sem_resposta && a.saidas_a_conferir == b.saidas_a_conferir;
}

// Each mode has a file of its own, so saving the simulation cannot overwrite the real trades. With
// another name here, an existing file would count as missing and the instance would start from the
// defaults.
std::filesystem::path caminho_das_pontas(bool modo_real) {
    return pasta_de_estado() / (modo_real ? "pontas-btc-real.json" : "pontas-btc.json");
}

std::string texto_das_pontas(const Carteira& c) { return kArquivo.texto(c); }

// The mode is not in the text, so the result has modo_real false whichever file the text came
// from; carregar is what sets it.
js::Resultado<Carteira> ler_pontas(std::string_view texto) { return kArquivo.ler(texto); }

EstadoLido<Carteira> carregar(bool modo_real) { return carregar(modo_real, caminho_das_pontas(modo_real)); }

EstadoLido<Carteira> carregar(bool modo_real, const std::filesystem::path& caminho) {
    EstadoLido<Carteira> lido = kArquivo.carregar(caminho);
    Carteira& c = lido.registro;
    // Set after the read and whatever its outcome, so that even the defaults given for a missing
    // or bad file are later saved to the file of the right mode.
    c.modo_real = modo_real;
    if (modo_real && c.ligado) {
        // Back switched off on purpose: nothing is sent until the user switches it on again.
        // The resting tips stay known, so a fill of one of them is still taken as ours.
        c.ligado = false;
        // The switch-on time goes together with ligado. The trades and no_livro are left as read,
        // so an open trade is still known after the restart. A simulation does not enter this
        // branch and comes back as it was saved.
        c.desde.reset();
        // Replaces the message that was saved, so the user learns why the setup is off.
        c.ultimo_recado = std::string(kRecadoDaRestauracao);
    }
    return lido;
}

std::expected<void, std::string> gravar(const Carteira& carteira) {
    // The mode in the record chooses the file. A Carteira straight from ler_pontas has modo_real
    // false and would go to the simulation's file, so the mode must be set before this call.
    return gravar(carteira, caminho_das_pontas(carteira.modo_real));
}

std::expected<void, std::string> gravar(const Carteira& carteira, const std::filesystem::path& caminho) {
    // Here the caller's path decides and modo_real plays no part.
    return kArquivo.gravar(caminho, carteira);
}

std::expected<void, std::string> verificar_importado(std::string_view nome, std::string_view texto) {
    // Uses the same description as loading, so a key added to kArquivo is known to an import as
    // well.
    return kArquivo.verificar(nome, texto);
}

}  // namespace qor::app::pontas
