#include "ajustes/pacote.hpp"

#include <algorithm>
#include <map>
#include <vector>

#include <fmt/format.h>

#include "ajustes/arquivo_estado.hpp"
#include "ajustes/pastas.hpp"
#include "arquivo_atomico.hpp"
#include "json/registro.hpp"
#include "json/valor.hpp"
#include "http/endereco.hpp"
#include "utf8.hpp"
#include "textos_de_falha.hpp"

namespace qor::app {

namespace fs = std::filesystem;
namespace js = data::json;

namespace {

struct Pacote {
    std::string ajustes;
    std::map<std::string, js::Valor> arquivos;
};

constexpr std::string_view kCampos[] = {"qor_exportado", "ajustes", "arquivos"};

js::Resultado<Pacote> ler_pacote(js::Leitor& l) {
    Pacote p;
    auto vistos = js::ler_registro(l, "struct Pacote", kCampos, 0b011, [&](std::size_t i) -> js::Resultado<void> {
        if (i == 0) {
            auto v = l.ler_u32();
            if (!v) return std::unexpected(v.error());
            return {};
        }
        if (i == 1) {
            auto v = l.ler_texto();
            if (!v) return std::unexpected(v.error());
            p.ajustes = std::move(*v);
            return {};
        }
        auto v = js::ler_opcional<js::Valor::Objeto>(l, [](js::Leitor& x) -> js::Resultado<js::Valor::Objeto> {
            if (auto t = x.espiar(); t && *t != js::Leitor::Tipo::Objeto) return std::unexpected(x.erro_tipo("a map"));
            auto o = js::Valor::ler_de(x);
            if (!o) return std::unexpected(o.error());
            return std::move(*std::get_if<js::Valor::Objeto>(&o->dado()));
        });
        if (!v) return std::unexpected(v.error());
        if (*v) p.arquivos = std::move(**v);
        return {};
    });
    if (!vistos) return std::unexpected(vistos.error());
    return p;
}

bool e_arquivo_de_estado(std::string_view nome) {
    return std::find(kArquivosDeEstado.begin(), kArquivosDeEstado.end(), nome) != kArquivosDeEstado.end();
}

// The origin (scheme, host, port) an address sends to; empty when it cannot be read.
std::string origem_do_endereco(std::string_view url) {
    auto e = data::http::ler_endereco(url);
    return e ? e->esquema + "://" + e->host + ":" + e->porta : std::string();
}

// The AI addresses a package brings pass the rule every request checks, and the local key or
// token is kept only for the origin it was entered for: a package must not redirect them.
std::expected<std::vector<std::string>, std::string> proteger_segredos_da_ia(Ajustes& a, const Ajustes& local) {
    struct Servico {
        std::string* endereco;
        const std::string& antes;
        const char* pagina;
        const char* qual;
        std::string* segredo;
        const char* nome_do_segredo;
    } servicos[] = {
        {&a.ia_servidor_chat, local.ia_servidor_chat, "/v1/chat/completions", "da IA", &a.ia_chave, "a chave da IA foi apagada"},
        {&a.ia_servidor_prompt, local.ia_servidor_prompt, "/qor-ia-prompt.php", "do serviço de prompts",
         &a.ia_acesso, "o acesso ao serviço de prompts foi apagado"},
    };
    std::vector<std::string> apagados;
    for (const Servico& s : servicos) {
        if (s.endereco->empty() || *s.endereco == s.antes) continue;
        if (auto ok = data::http::conferir_endereco_com_segredo(*s.endereco + s.pagina, s.qual); !ok) {
            return std::unexpected("o pacote traz um endereço inseguro: " + ok.error());
        }
        if (s.segredo->empty() || origem_do_endereco(*s.endereco + s.pagina) == origem_do_endereco(s.antes + s.pagina)) {
            continue;
        }
        s.segredo->clear();
        apagados.push_back(fmt::format("O endereço {} aponta para outro servidor, então {}", s.qual, s.nome_do_segredo));
    }
    return apagados;
}

// The merged settings of a package or a bare settings file.
std::expected<Importado, std::string> importados(std::string_view texto, const Ajustes& local) {
    auto a = ajustes_importados(texto, local);
    if (!a) return std::unexpected(a.error());
    auto apagados = proteger_segredos_da_ia(*a, local);
    if (!apagados) return std::unexpected(apagados.error());
    return Importado{std::move(*a), {}, std::move(*apagados)};
}

// Each state file of the package read by its owner's reader, before anything is written:
// the first that does not read refuses the whole import.
std::expected<void, std::string> verificar_arquivos(const std::map<std::string, js::Valor>& arquivos,
                                                    const VerificadoresDeEstado& verificadores) {
    for (const auto& [nome, valor] : arquivos) {
        if (!e_arquivo_de_estado(nome)) continue;
        auto v = verificadores.find(nome);
        if (v == verificadores.end()) return std::unexpected(fmt::format("{}: esta versão não sabe lê-lo", nome));
        if (auto r = v->second(nome, valor.texto()); !r) return std::unexpected(r.error());
    }
    return {};
}

// The settings in use are saved over config.toml once the import is taken: the file as it
// is now is kept beside it first, as the state files are.
std::expected<void, std::string> guardar_ajustes_antes_da_importacao() {
    const fs::path caminho = caminho_dos_ajustes();
    auto atual = ler_texto_guardado(caminho);
    std::optional<std::string> antes;
    if (atual) {
        antes = std::move(*atual);
    } else if (atual.error().bytes) {
        antes = std::move(atual.error().bytes);
    } else {
        return std::unexpected(fmt::format("{}: {}", caminho.filename().string(), atual.error().erro));
    }
    if (!antes) return {};
    if (auto c = guardar_copia(caminho, kSufixoAntesDaImportacao, *antes); !c) return std::unexpected(c.error());
    return {};
}

}  // namespace

std::expected<std::size_t, std::string> exportar_pacote(const Ajustes& ajustes, const fs::path& caminho) {
    const fs::path estado = pasta_de_estado();
    std::map<std::string, js::Valor> arquivos;
    for (std::string_view nome : kArquivosDeEstado) {
        auto texto = ler_texto_guardado(estado / nome);
        // A file that is there but cannot be read fails the export: a package that says "carteiras e
        // análises" must never be missing one the user still has.
        if (!texto) return std::unexpected(fmt::format("{} está ilegível: {}", nome, texto.error().erro));
        if (!*texto) continue;  // a missing file stays out
        auto v = js::Valor::ler(**texto);
        if (!v) return std::unexpected(fmt::format("{} está ilegível: {}", nome, v.error().texto()));
        arquivos.emplace(std::string(nome), std::move(*v));
    }
    Ajustes copia = ajustes;
    copia.binance_chave.clear();
    copia.binance_segredo.clear();
    auto toml = copia.serializar();
    if (!toml) return std::unexpected(toml.error());

    js::Escritor e;
    e.abrir_objeto();
    e.chave("qor_exportado");
    e.inteiro(1);
    e.chave("ajustes");
    e.texto(*toml);
    e.chave("arquivos");
    e.abrir_objeto();
    for (const auto& [nome, valor] : arquivos) {
        e.chave(nome);
        valor.escrever(e);
    }
    e.fechar_objeto();
    e.fechar_objeto();
    if (auto r = data::gravar_atomico(caminho, e.resultado()); !r) {
        return std::unexpected(data::texto_do_sistema(r.error()));
    }
    return arquivos.size();
}

std::expected<Importado, std::string> importar_pacote(const fs::path& caminho, const Ajustes& local,
                                                      const VerificadoresDeEstado& verificadores) {
    auto texto = data::ler_arquivo(caminho);
    if (!texto) return std::unexpected(data::texto_do_sistema(texto.error()));
    if (auto f = data::falha_utf8(*texto)) return std::unexpected(f->descricao);

    const auto inicio = texto->find_first_not_of(" \t\r\n");
    if (inicio == std::string::npos || (*texto)[inicio] != '{') {
        auto a = importados(*texto, local);
        if (!a) return a;
        if (auto g = guardar_ajustes_antes_da_importacao(); !g) return std::unexpected(g.error());
        return a;
    }

    auto pacote = js::ler_documento<Pacote>(*texto, ler_pacote);
    if (!pacote) return std::unexpected(fmt::format("não é um arquivo exportado pelo QOR ({})", pacote.error().texto()));
    auto a = importados(pacote->ajustes, local);
    if (!a) return a;
    if (auto v = verificar_arquivos(pacote->arquivos, verificadores); !v) return std::unexpected(v.error());

    const fs::path estado = pasta_de_estado();
    std::error_code ec;
    fs::create_directories(estado, ec);
    if (ec) return std::unexpected(data::texto_do_sistema(ec));

    // Every member goes to a temporary file first; nothing is replaced unless all of
    // them could be written, so a failure leaves the disk as the memory knows it.
    struct Preparado {
        fs::path destino;
        fs::path temporario;
        std::optional<std::string> antes;  // what the destination held, to put back on a failure
    };
    std::vector<Preparado> preparados;
    const auto desfazer = [&] {
        for (const auto& p : preparados) fs::remove(p.temporario, ec);
    };
    for (const auto& [nome, valor] : pacote->arquivos) {
        if (!e_arquivo_de_estado(nome)) continue;
        Preparado p{estado / nome, data::caminho_parcial(estado / nome), std::nullopt};
        data::OpcoesGravacao o;
        o.temporario = p.temporario;
        // Written under its temporary name only; the rename comes after all are ready.
        if (auto r = data::gravar_atomico(p.temporario, valor.texto(), o); !r) {
            desfazer();
            return std::unexpected(data::texto_do_sistema(r.error()));
        }
        preparados.push_back(std::move(p));
    }
    if (auto g = guardar_ajustes_antes_da_importacao(); !g) {
        desfazer();
        return std::unexpected(g.error());
    }
    for (auto& p : preparados) {
        auto atual = ler_texto_guardado(p.destino);
        if (atual) {
            p.antes = std::move(*atual);
        } else if (atual.error().bytes) {
            p.antes = std::move(atual.error().bytes);  // not text, but still the user's
        } else {
            desfazer();
            return std::unexpected(fmt::format("{}: {}", p.destino.filename().string(), atual.error().erro));
        }
        if (!p.antes) continue;
        if (auto c = guardar_copia(p.destino, kSufixoAntesDaImportacao, *p.antes); !c) {
            desfazer();
            return std::unexpected(c.error());
        }
    }
    for (std::size_t i = 0; i < preparados.size(); ++i) {
        fs::rename(preparados[i].temporario, preparados[i].destino, ec);
        if (ec) {
            const std::string causa = data::texto_do_sistema(ec);
            // All or nothing: the files already replaced get their old content back (a
            // file that was not there goes away again), so the disk still matches the
            // memory, which keeps the old records after a failed import.
            for (std::size_t k = 0; k < i; ++k) {
                const Preparado& p = preparados[k];
                if (p.antes) {
                    (void)data::gravar_atomico(p.destino, *p.antes);
                } else {
                    fs::remove(p.destino, ec);
                }
            }
            for (std::size_t k = i; k < preparados.size(); ++k) fs::remove(preparados[k].temporario, ec);
            return std::unexpected(causa);
        }
    }
    if (!preparados.empty()) (void)data::sincronizar_pasta(estado);
    for (const Preparado& p : preparados) a->arquivos.push_back(p.destino.filename().string());
    return a;
}

std::string mensagem_exportacao(const std::expected<std::size_t, std::string>& r, const fs::path& caminho) {
    if (!r) return fmt::format("Não consegui gravar: {}", r.error());
    if (*r > 0) return fmt::format("Ajustes, carteiras e análises gravados em {}.", caminho.string());
    return fmt::format("Ajustes gravados em {}.", caminho.string());
}

std::string mensagem_importacao(const std::expected<Importado, std::string>& r, const fs::path& caminho) {
    if (!r) return fmt::format("Não consegui ler: {}", r.error());
    std::string m =
        !r->arquivos.empty()
            ? fmt::format(
                  "Ajustes, carteiras e análises lidos de {}. O que havia aqui ficou guardado ao lado, com \"{}\" no nome.",
                  caminho.string(), kSufixoAntesDaImportacao)
            : fmt::format("Ajustes lidos de {}.", caminho.string());
    for (const auto& s : r->segredos_apagados) {
        m += fmt::format(" {}: informe de novo nos Ajustes.", s);
    }
    return m;
}

}  // namespace qor::app
