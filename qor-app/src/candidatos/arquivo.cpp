#include "candidatos/arquivo.hpp"

#include <cmath>

#include <fmt/format.h>

#include "ajustes/pastas.hpp"
#include "json/escritor.hpp"
#include "json/registro.hpp"

namespace qor::simulador {

namespace js = data::json;

namespace {

constexpr std::string_view kNomesCriterio[] = {"C1", "C2", "C3Alta", "C3Baixa", "C4"};
constexpr std::string_view kNomesEstado[] = {"Aberta", "Fechada", "SemNegocio"};
constexpr std::string_view kCamposCarteira[] = {"listas", "operacoes"};
constexpr std::string_view kCamposLista[] = {"data",       "pregao_niveis", "hora_sinal", "parcial",
                                             "analisados", "sem_candles",   "gerada_em"};
constexpr std::string_view kCamposOperacao[] = {"data", "ticker", "criterio", "preco_sinal",
                                                "nivel", "pernas", "estado"};
constexpr std::string_view kCamposPerna[] = {"simbolo", "call", "strike", "vencimento", "preco_ref", "negocios"};
constexpr std::string_view kCamposFechada[] = {"entrada", "entrada_estimada", "saida", "data_saida", "ret_ativo"};
constexpr std::string_view kCamposSemNegocio[] = {"motivo"};

using js::guardar;

void escrever_perna(js::Escritor& e, const Perna& p) {
    e.abrir_objeto();
    e.chave("simbolo");
    e.texto(p.simbolo);
    e.chave("call");
    e.booleano(p.call);
    e.chave("strike");
    e.numero(p.strike);
    e.chave("vencimento");
    e.data(p.vencimento);
    e.chave("preco_ref");
    e.numero(p.preco_ref);
    e.chave("negocios");
    e.inteiro_sem_sinal(p.negocios);
    e.fechar_objeto();
}

void escrever_estado(js::Escritor& e, const Estado& estado) {
    if (std::holds_alternative<Aberta>(estado)) {
        e.texto("Aberta");
        return;
    }
    e.abrir_objeto();
    if (const Fechada* f = std::get_if<Fechada>(&estado)) {
        e.chave("Fechada");
        e.abrir_objeto();
        e.chave("entrada");
        e.numero(f->entrada);
        e.chave("entrada_estimada");
        e.booleano(f->entrada_estimada);
        e.chave("saida");
        e.numero(f->saida);
        e.chave("data_saida");
        e.data(f->data_saida);
        e.chave("ret_ativo");
        if (f->ret_ativo) {
            e.numero(*f->ret_ativo);
        } else {
            e.nulo();
        }
        e.fechar_objeto();
    } else {
        e.chave("SemNegocio");
        e.abrir_objeto();
        e.chave("motivo");
        e.texto(std::get<SemNegocio>(estado).motivo);
        e.fechar_objeto();
    }
    e.fechar_objeto();
}

js::Resultado<Perna> ler_perna(js::Leitor& l) {
    Perna p;
    auto r = js::ler_registro(l, "struct Perna", kCamposPerna, js::todos_os_campos(5),
                              [&](std::size_t i) -> js::Resultado<void> {
                                  switch (i) {
                                      case 0: return guardar(l.ler_texto(), p.simbolo);
                                      case 1: return guardar(l.ler_booleano(), p.call);
                                      case 2: return guardar(l.ler_numero_estrito(), p.strike);
                                      case 3: return guardar(l.ler_data(), p.vencimento);
                                      case 4: return guardar(l.ler_numero_estrito(), p.preco_ref);
                                      default: return guardar(l.ler_u32(), p.negocios);
                                  }
                              });
    if (!r) return std::unexpected(r.error());
    return p;
}

js::Resultado<Fechada> ler_fechada(js::Leitor& l) {
    Fechada f;
    constexpr std::uint64_t kObrigatorios = (1ULL << 0) | (1ULL << 2) | (1ULL << 3);
    auto r = js::ler_registro(l, "struct Fechada", kCamposFechada, kObrigatorios,
                              [&](std::size_t i) -> js::Resultado<void> {
                                  switch (i) {
                                      case 0: return guardar(l.ler_numero_estrito(), f.entrada);
                                      case 1: return guardar(l.ler_booleano(), f.entrada_estimada);
                                      case 2: return guardar(l.ler_numero_estrito(), f.saida);
                                      case 3: return guardar(l.ler_data(), f.data_saida);
                                      default: return guardar(js::ler_numero_opcional(l), f.ret_ativo);
                                  }
                              });
    if (!r) return std::unexpected(r.error());
    return f;
}

js::Resultado<Estado> ler_estado(js::Leitor& l) {
    auto v = js::ler_nome_variante(l, "enum Estado", kNomesEstado);
    if (!v) return std::unexpected(v.error());
    Estado estado;
    if (v->indice == 0) {
        if (v->com_valor) {
            if (auto n = l.ler_nulo(); !n) return std::unexpected(n.error());
        }
    } else if (!v->com_valor) {
        return std::unexpected(l.erro(js::erro_tipo_invalido("unit variant", "struct variant")));
    } else if (v->indice == 1) {
        auto f = ler_fechada(l);
        if (!f) return std::unexpected(f.error());
        estado = std::move(*f);
    } else {
        SemNegocio s;
        auto r = js::ler_registro(l, "struct SemNegocio", kCamposSemNegocio, 1, [&](std::size_t) {
            return guardar(l.ler_texto(), s.motivo);
        });
        if (!r) return std::unexpected(r.error());
        estado = std::move(s);
    }
    if (v->com_valor) {
        if (auto f = js::fechar_variante(l, "enum Estado"); !f) return std::unexpected(f.error());
    }
    return estado;
}

js::Resultado<Operacao> ler_operacao(js::Leitor& l) {
    Operacao o;
    auto r = js::ler_registro(
        l, "struct Operacao", kCamposOperacao, js::todos_os_campos(7), [&](std::size_t i) -> js::Resultado<void> {
            switch (i) {
                case 0: return guardar(l.ler_data(), o.data);
                case 1: return guardar(l.ler_texto(), o.ticker);
                case 2: {
                    auto c = js::ler_enumeracao(l, "enum Criterio", kNomesCriterio);
                    if (!c) return std::unexpected(c.error());
                    o.criterio = kCriterios[*c];
                    return {};
                }
                case 3: return guardar(l.ler_numero_estrito(), o.preco_sinal);
                case 4: return guardar(l.ler_numero_estrito(), o.nivel);
                case 5: return guardar(js::ler_lista<Perna>(l, ler_perna), o.pernas);
                default: return guardar(ler_estado(l), o.estado);
            }
        });
    if (!r) return std::unexpected(r.error());
    return o;
}

js::Resultado<InfoLista> ler_info(js::Leitor& l) {
    InfoLista info;
    auto r = js::ler_registro(l, "struct InfoLista", kCamposLista, js::todos_os_campos(7),
                              [&](std::size_t i) -> js::Resultado<void> {
                                  switch (i) {
                                      case 0: return guardar(l.ler_data(), info.data);
                                      case 1: return guardar(l.ler_data(), info.pregao_niveis);
                                      case 2: return guardar(l.ler_u32(), info.hora_sinal);
                                      case 3: return guardar(l.ler_booleano(), info.parcial);
                                      case 4: return guardar(l.ler_u64(), info.analisados);
                                      case 5: return guardar(l.ler_u64(), info.sem_candles);
                                      default: return guardar(l.ler_data_hora(), info.gerada_em);
                                  }
                              });
    if (!r) return std::unexpected(r.error());
    return info;
}

bool finito(const std::optional<double>& v) { return !v || std::isfinite(*v); }

// The first number of the Carteira that could not be read back, described for the user.
std::optional<std::string> numero_invalido(const Carteira& c) {
    for (const Operacao& o : c.operacoes) {
        bool ok = std::isfinite(o.preco_sinal) && std::isfinite(o.nivel);
        for (const Perna& p : o.pernas) ok = ok && std::isfinite(p.strike) && std::isfinite(p.preco_ref);
        if (const Fechada* f = std::get_if<Fechada>(&o.estado)) {
            ok = ok && std::isfinite(f->entrada) && std::isfinite(f->saida) && finito(f->ret_ativo);
        }
        if (!ok) return fmt::format("a operação de {} tem um número inválido", o.ticker);
    }
    return std::nullopt;
}

}  // namespace

std::filesystem::path caminho_do_simulador() { return app::pasta_de_estado() / "simulador.json"; }

std::string texto_do_simulador(const Carteira& c) {
    js::Escritor e;
    e.abrir_objeto();
    e.chave("listas");
    e.abrir_lista();
    for (const InfoLista& l : c.listas) {
        e.abrir_objeto();
        e.chave("data");
        e.data(l.data);
        e.chave("pregao_niveis");
        e.data(l.pregao_niveis);
        e.chave("hora_sinal");
        e.inteiro_sem_sinal(l.hora_sinal);
        e.chave("parcial");
        e.booleano(l.parcial);
        e.chave("analisados");
        e.inteiro_sem_sinal(l.analisados);
        e.chave("sem_candles");
        e.inteiro_sem_sinal(l.sem_candles);
        e.chave("gerada_em");
        e.data_hora(l.gerada_em);
        e.fechar_objeto();
    }
    e.fechar_lista();
    e.chave("operacoes");
    e.abrir_lista();
    for (const Operacao& o : c.operacoes) {
        e.abrir_objeto();
        e.chave("data");
        e.data(o.data);
        e.chave("ticker");
        e.texto(o.ticker);
        e.chave("criterio");
        e.texto(kNomesCriterio[static_cast<std::size_t>(o.criterio)]);
        e.chave("preco_sinal");
        e.numero(o.preco_sinal);
        e.chave("nivel");
        e.numero(o.nivel);
        e.chave("pernas");
        e.abrir_lista();
        for (const Perna& p : o.pernas) escrever_perna(e, p);
        e.fechar_lista();
        e.chave("estado");
        escrever_estado(e, o.estado);
        e.fechar_objeto();
    }
    e.fechar_lista();
    e.fechar_objeto();
    return std::move(e).texto();
}

js::Resultado<Carteira> ler_simulador(std::string_view texto) {
    return js::ler_documento<Carteira>(texto, [](js::Leitor& l) -> js::Resultado<Carteira> {
        Carteira c;
        auto r = js::ler_registro(l, "struct Carteira", kCamposCarteira, 0, [&](std::size_t i) -> js::Resultado<void> {
            if (i == 0) return guardar(js::ler_lista<InfoLista>(l, ler_info), c.listas);
            return guardar(js::ler_lista<Operacao>(l, ler_operacao), c.operacoes);
        });
        if (!r) return std::unexpected(r.error());
        return c;
    });
}

app::EstadoLido<Carteira> carregar(const std::filesystem::path& caminho) {
    return app::carregar_arquivo_de_estado(caminho, ler_simulador, Carteira{});
}

std::expected<void, std::string> gravar(const Carteira& carteira, const std::filesystem::path& caminho) {
    if (auto invalido = numero_invalido(carteira)) return std::unexpected(*invalido);
    return app::gravar_arquivo_de_estado(caminho, texto_do_simulador(carteira));
}

}  // namespace qor::simulador
