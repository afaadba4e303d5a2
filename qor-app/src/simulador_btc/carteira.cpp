/*
 * Keeps the portfolio of followed structures as JSON and finds structures in it. Small
 * descriptions of a leg, a settlement and a structure nest into `kArquivo`, through which the
 * reading, writing and import checks here all pass, together with the `numero_invalido` test. The
 * `deribit` flag is not among the described fields: it selects the file name, so loading sets it
 * and saving relies on it. Lookups go either by the registration moment, which identifies one
 * structure, or by the legs of a suggestion.
 */
#include "simulador_btc/carteira.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "ajustes/campos_de_estado.hpp"

namespace qor::app::simulador_btc {

namespace js = data::json;

namespace {

// The runs are written by the order module's own description.
struct FormaEnvio {
    void escrever(js::Escritor& e, const Envio& v) const { escrever_envio(e, v); }
    js::Resultado<Envio> ler(js::Leitor& l) const { return ler_envio(l); }
};

// Descriptions in this file are initialised from top to bottom, so each one must stay above the
// description that takes it in. The quoted keys are the stored format: renaming one changes what
// existing files are read as.
const auto kPerna = estado::registro<PernaGravada>(
    "struct PernaGravada", js::todos_os_campos(6), estado::campo("simbolo", &PernaGravada::simbolo),
    estado::campo("strike", &PernaGravada::strike), estado::campo("call", &PernaGravada::call),
    estado::campo("comprada", &PernaGravada::comprada), estado::campo("quantidade", &PernaGravada::quantidade),
    estado::campo("preco", &PernaGravada::preco));

const auto kLiquidacao =
    estado::registro<Liquidacao>("struct Liquidacao", js::todos_os_campos(2), estado::campo("preco", &Liquidacao::preco),
                                 estado::campo("resultado", &Liquidacao::resultado));

// The ten keys before the settlement are required; the settlement and both runs may be absent.
const auto kAcompanhada = estado::registro<Acompanhada>(
    "struct Acompanhada", js::todos_os_campos(10), estado::campo("registrada", &Acompanhada::registrada),
    estado::campo("vencimento", &Acompanhada::vencimento), estado::campo("nome", &Acompanhada::nome),
    estado::campo("vies", &Acompanhada::vies), estado::campo("modelo", &Acompanhada::modelo),
    estado::campo("motivo", &Acompanhada::motivo), estado::campo("risco", &Acompanhada::risco),
    estado::campo("spot", &Acompanhada::spot), estado::campo("caixa", &Acompanhada::caixa),
    estado::campo("pernas", &Acompanhada::pernas, estado::lista(kPerna)),
    estado::campo("liquidacao", &Acompanhada::liquidacao, estado::opcional(kLiquidacao)),
    estado::campo("execucao", &Acompanhada::execucao, estado::opcional(FormaEnvio{})),
    estado::campo("zeragem", &Acompanhada::zeragem, estado::opcional(FormaEnvio{})));

// An empty list passes, as a run without unwound legs should.
bool finitos(const std::vector<Preenchimento>& lista) {
    return std::ranges::all_of(lista, [](const Preenchimento& p) {
        return std::isfinite(p.quantidade) && std::isfinite(p.preco) && std::isfinite(p.taxa);
    });
}

// The first structure holding a number that could not be read back, described for the user.
std::optional<std::string> numero_invalido(const Carteira& c) {
    // Covers the paper legs, the settlement and the fills of both runs. A floating-point field
    // added to any of them needs its own test here, since nothing else in this function would
    // notice it.
    for (const Acompanhada& a : c.estruturas) {
        bool ok = std::isfinite(a.spot) && std::isfinite(a.caixa);
        for (const PernaGravada& p : a.pernas) {
            ok = ok && std::isfinite(p.strike) && std::isfinite(p.quantidade) && std::isfinite(p.preco);
        }
        if (a.liquidacao) ok = ok && std::isfinite(a.liquidacao->preco) && std::isfinite(a.liquidacao->resultado);
        for (const auto* envio : {&a.execucao, &a.zeragem}) {
            if (*envio) ok = ok && finitos((*envio)->pernas) && finitos((*envio)->desmontadas);
        }
        if (!ok) return fmt::format("a estrutura {} tem um número inválido", a.nome);
    }
    return std::nullopt;
}

// Looser than the duplicate test used when a suggestion is taken in: leg order and sides do not
// count, only the expiry, the number of legs and that each stored symbol appears in the
// suggestion. A settled structure does not match.
bool corresponde(const Acompanhada& a, const data::EstruturaSugerida& s) {
    if (a.liquidacao || a.vencimento != s.vencimento || a.pernas.size() != s.pernas.size()) return false;
    return std::ranges::all_of(a.pernas, [&](const PernaGravada& p) {
        return std::ranges::any_of(s.pernas, [&](const data::PernaSugerida& q) { return q.simbolo == p.simbolo; });
    });
}

const auto kArquivo = estado::arquivo<Carteira>(
    estado::registro<Carteira>("struct Carteira", 0,
                               estado::campo("estruturas", &Carteira::estruturas, estado::lista(kAcompanhada))),
    numero_invalido);

}  // namespace

// The pointer aims into `estruturas`, so adding or removing a structure can invalidate it; null
// means no structure has that moment.
const Acompanhada* Carteira::achar(DataHora registrada) const {
    auto it = std::ranges::find(estruturas, registrada, &Acompanhada::registrada);
    return it == estruturas.end() ? nullptr : &*it;
}

Acompanhada* Carteira::achar(DataHora registrada) {
    // `std::as_const` picks the const overload; without it this method would call itself forever.
    // Casting const away is sound because this object is itself not const.
    return const_cast<Acompanhada*>(std::as_const(*this).achar(registrada));
}

std::filesystem::path caminho_da_carteira(bool deribit, const std::filesystem::path& pasta) {
    return pasta / (deribit ? "simulador-btc-deribit.json" : "simulador-btc.json");
}

std::string texto_da_carteira(const Carteira& c) { return kArquivo.texto(c); }

js::Resultado<Carteira> ler_carteira(std::string_view texto) { return kArquivo.ler(texto); }

EstadoLido<Carteira> carregar(bool deribit, const std::filesystem::path& pasta) {
    EstadoLido<Carteira> lido = kArquivo.carregar(caminho_da_carteira(deribit, pasta));
    // Set whatever the load returned, so that a later `gravar` writes to the file this portfolio
    // was asked from and not to the other one.
    lido.registro.deribit = deribit;
    return lido;
}

std::expected<void, std::string> gravar(const Carteira& carteira, const std::filesystem::path& pasta) {
    return kArquivo.gravar(caminho_da_carteira(carteira.deribit, pasta), carteira);
}

const Acompanhada* achar_acompanhada(const Carteira& carteira, const data::EstruturaSugerida& sugerida) {
    // Walks from the end because new structures are appended there: when several match, the latest
    // added is returned.
    for (auto it = carteira.estruturas.rbegin(); it != carteira.estruturas.rend(); ++it) {
        if (corresponde(*it, sugerida)) return &*it;
    }
    return nullptr;
}

bool sugerida_ja_enviada(const Carteira& carteira, const data::EstruturaSugerida& sugerida) {
    const Acompanhada* a = achar_acompanhada(carteira, sugerida);
    // Having an opening run is enough, so a structure already zeroed still counts as sent until it
    // is settled.
    return a && a->execucao;
}

std::expected<void, std::string> verificar_importado(std::string_view nome, std::string_view texto) {
    return kArquivo.verificar(nome, texto);
}

}  // namespace qor::app::simulador_btc
