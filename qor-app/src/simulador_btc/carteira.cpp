#include "simulador_btc/carteira.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "json/escritor.hpp"
#include "json/registro.hpp"

namespace qor::app::simulador_btc {

namespace js = data::json;

namespace {

constexpr std::string_view kCamposCarteira[] = {"estruturas"};
constexpr std::string_view kCamposAcompanhada[] = {"registrada", "vencimento", "nome",   "vies",       "modelo",
                                                   "motivo",     "risco",      "spot",   "caixa",      "pernas",
                                                   "liquidacao", "execucao",   "zeragem"};
constexpr std::string_view kCamposPerna[] = {"simbolo", "strike", "call", "comprada", "quantidade", "preco"};
constexpr std::string_view kCamposLiquidacao[] = {"preco", "resultado"};

using js::guardar;

void escrever_acompanhada(js::Escritor& e, const Acompanhada& a) {
    e.abrir_objeto();
    e.chave("registrada");
    e.data_hora(a.registrada);
    e.chave("vencimento");
    e.data(a.vencimento);
    e.chave("nome");
    e.texto(a.nome);
    e.chave("vies");
    e.texto(a.vies);
    e.chave("modelo");
    e.texto(a.modelo);
    e.chave("motivo");
    e.texto(a.motivo);
    e.chave("risco");
    e.texto(a.risco);
    e.chave("spot");
    e.numero(a.spot);
    e.chave("caixa");
    e.numero(a.caixa);
    e.chave("pernas");
    e.abrir_lista();
    for (const PernaGravada& p : a.pernas) {
        e.abrir_objeto();
        e.chave("simbolo");
        e.texto(p.simbolo);
        e.chave("strike");
        e.numero(p.strike);
        e.chave("call");
        e.booleano(p.call);
        e.chave("comprada");
        e.booleano(p.comprada);
        e.chave("quantidade");
        e.numero(p.quantidade);
        e.chave("preco");
        e.numero(p.preco);
        e.fechar_objeto();
    }
    e.fechar_lista();
    e.chave("liquidacao");
    if (a.liquidacao) {
        e.abrir_objeto();
        e.chave("preco");
        e.numero(a.liquidacao->preco);
        e.chave("resultado");
        e.numero(a.liquidacao->resultado);
        e.fechar_objeto();
    } else {
        e.nulo();
    }
    e.chave("execucao");
    if (a.execucao) {
        escrever_envio(e, *a.execucao);
    } else {
        e.nulo();
    }
    e.chave("zeragem");
    if (a.zeragem) {
        escrever_envio(e, *a.zeragem);
    } else {
        e.nulo();
    }
    e.fechar_objeto();
}

js::Resultado<PernaGravada> ler_perna(js::Leitor& l) {
    PernaGravada p;
    auto r = js::ler_registro(l, "struct PernaGravada", kCamposPerna, js::todos_os_campos(6),
                              [&](std::size_t i) -> js::Resultado<void> {
                                  switch (i) {
                                      case 0: return guardar(l.ler_texto(), p.simbolo);
                                      case 1: return guardar(l.ler_numero_estrito(), p.strike);
                                      case 2: return guardar(l.ler_booleano(), p.call);
                                      case 3: return guardar(l.ler_booleano(), p.comprada);
                                      case 4: return guardar(l.ler_numero_estrito(), p.quantidade);
                                      default: return guardar(l.ler_numero_estrito(), p.preco);
                                  }
                              });
    if (!r) return std::unexpected(r.error());
    return p;
}

js::Resultado<Liquidacao> ler_liquidacao(js::Leitor& l) {
    Liquidacao q;
    auto r = js::ler_registro(l, "struct Liquidacao", kCamposLiquidacao, js::todos_os_campos(2),
                              [&](std::size_t i) -> js::Resultado<void> {
                                  if (i == 0) return guardar(l.ler_numero_estrito(), q.preco);
                                  return guardar(l.ler_numero_estrito(), q.resultado);
                              });
    if (!r) return std::unexpected(r.error());
    return q;
}

js::Resultado<Acompanhada> ler_acompanhada(js::Leitor& l) {
    Acompanhada a;
    // The ten keys before the settlement are required; the settlement and both runs may be absent.
    auto r = js::ler_registro(
        l, "struct Acompanhada", kCamposAcompanhada, js::todos_os_campos(10),
        [&](std::size_t i) -> js::Resultado<void> {
            switch (i) {
                case 0: return guardar(l.ler_data_hora(), a.registrada);
                case 1: return guardar(l.ler_data(), a.vencimento);
                case 2: return guardar(l.ler_texto(), a.nome);
                case 3: return guardar(l.ler_texto(), a.vies);
                case 4: return guardar(l.ler_texto(), a.modelo);
                case 5: return guardar(l.ler_texto(), a.motivo);
                case 6: return guardar(l.ler_texto(), a.risco);
                case 7: return guardar(l.ler_numero_estrito(), a.spot);
                case 8: return guardar(l.ler_numero_estrito(), a.caixa);
                case 9: return guardar(js::ler_lista<PernaGravada>(l, ler_perna), a.pernas);
                case 10: return guardar(js::ler_opcional<Liquidacao>(l, ler_liquidacao), a.liquidacao);
                case 11: return guardar(js::ler_opcional<Envio>(l, ler_envio), a.execucao);
                default: return guardar(js::ler_opcional<Envio>(l, ler_envio), a.zeragem);
            }
        });
    if (!r) return std::unexpected(r.error());
    return a;
}

bool finitos(const std::vector<Preenchimento>& lista) {
    return std::ranges::all_of(lista, [](const Preenchimento& p) {
        return std::isfinite(p.quantidade) && std::isfinite(p.preco) && std::isfinite(p.taxa);
    });
}

// The first structure holding a number that could not be read back, described for the user.
std::optional<std::string> numero_invalido(const Carteira& c) {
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

bool corresponde(const Acompanhada& a, const data::EstruturaSugerida& s) {
    if (a.liquidacao || a.vencimento != s.vencimento || a.pernas.size() != s.pernas.size()) return false;
    return std::ranges::all_of(a.pernas, [&](const PernaGravada& p) {
        return std::ranges::any_of(s.pernas, [&](const data::PernaSugerida& q) { return q.simbolo == p.simbolo; });
    });
}

}  // namespace

const Acompanhada* Carteira::achar(DataHora registrada) const {
    auto it = std::ranges::find(estruturas, registrada, &Acompanhada::registrada);
    return it == estruturas.end() ? nullptr : &*it;
}

Acompanhada* Carteira::achar(DataHora registrada) {
    return const_cast<Acompanhada*>(std::as_const(*this).achar(registrada));
}

std::filesystem::path caminho_da_carteira(bool deribit, const std::filesystem::path& pasta) {
    return pasta / (deribit ? "simulador-btc-deribit.json" : "simulador-btc.json");
}

std::string texto_da_carteira(const Carteira& c) {
    js::Escritor e;
    e.abrir_objeto();
    e.chave("estruturas");
    e.abrir_lista();
    for (const Acompanhada& a : c.estruturas) escrever_acompanhada(e, a);
    e.fechar_lista();
    e.fechar_objeto();
    return std::move(e).texto();
}

js::Resultado<Carteira> ler_carteira(std::string_view texto) {
    return js::ler_documento<Carteira>(texto, [](js::Leitor& l) -> js::Resultado<Carteira> {
        Carteira c;
        auto r = js::ler_registro(l, "struct Carteira", kCamposCarteira, 0, [&](std::size_t) {
            return guardar(js::ler_lista<Acompanhada>(l, ler_acompanhada), c.estruturas);
        });
        if (!r) return std::unexpected(r.error());
        return c;
    });
}

EstadoLido<Carteira> carregar(bool deribit, const std::filesystem::path& pasta) {
    EstadoLido<Carteira> lido = carregar_arquivo_de_estado(caminho_da_carteira(deribit, pasta), ler_carteira, Carteira{});
    lido.registro.deribit = deribit;
    return lido;
}

std::expected<void, std::string> gravar(const Carteira& carteira, const std::filesystem::path& pasta) {
    if (auto invalido = numero_invalido(carteira)) return std::unexpected(*invalido);
    return gravar_arquivo_de_estado(caminho_da_carteira(carteira.deribit, pasta), texto_da_carteira(carteira));
}

const Acompanhada* achar_acompanhada(const Carteira& carteira, const data::EstruturaSugerida& sugerida) {
    for (auto it = carteira.estruturas.rbegin(); it != carteira.estruturas.rend(); ++it) {
        if (corresponde(*it, sugerida)) return &*it;
    }
    return nullptr;
}

bool sugerida_ja_enviada(const Carteira& carteira, const data::EstruturaSugerida& sugerida) {
    const Acompanhada* a = achar_acompanhada(carteira, sugerida);
    return a && a->execucao;
}

}  // namespace qor::app::simulador_btc
