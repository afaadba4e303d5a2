#include "b3_falsa.hpp"

#include <fmt/format.h>

#include "json/escritor.hpp"

namespace qor::teste {

using namespace std::chrono;
using namespace std::chrono_literals;

std::vector<std::string> colunas_bdi_padrao() {
    return {"RptDt",   "TckrSymb",    "ISIN",     "Asst",   "XprtnCd", "SgmtNm",
            "CvrdQty", "TtlBlckdPos", "UcvrdQty", "TtlPos", "BrrwrQty", "LndrQty"};
}

std::string pagina_bdi(std::optional<std::int64_t> contagem, const std::vector<LinhaBdiFalsa>& linhas,
                       const std::vector<std::string>& colunas) {
    data::json::Escritor e{data::json::Escritor::Estilo::Compacto};
    e.abrir_objeto();
    e.chave("table");
    e.abrir_objeto();
    if (contagem) {
        e.chave("pageCount");
        e.inteiro(*contagem);
    }
    e.chave("columns");
    e.abrir_lista();
    for (const auto& c : colunas) {
        e.abrir_objeto();
        e.chave("name");
        e.texto(c);
        e.chave("friendlyName");
        e.texto(c);
        e.fechar_objeto();
    }
    e.fechar_lista();
    e.chave("values");
    e.abrir_lista();
    for (const auto& l : linhas) {
        e.abrir_lista();
        // The cell is picked by column name, not by position, so a test may reorder, drop or
        // rename columns and each row still has as many cells as there are headers. A name without
        // a branch here, such as XprtnCd, becomes null. The report date is the same text whatever
        // day the page is published for.
        for (const auto& c : colunas) {
            if (c == "TckrSymb") e.texto(l.serie);
            else if (c == "ISIN") e.texto(l.isin);
            else if (c == "Asst") e.texto(l.raiz);
            else if (c == "SgmtNm") e.texto(l.segmento);
            else if (c == "CvrdQty") e.numero(l.coberta);
            else if (c == "TtlBlckdPos") e.numero(l.travada);
            else if (c == "UcvrdQty") e.numero(l.descoberta);
            else if (c == "TtlPos") e.numero(l.total);
            else if (c == "RptDt") e.texto("2024-03-15");
            else e.nulo();
        }
        e.fechar_lista();
    }
    e.fechar_lista();
    e.fechar_objeto();
    e.fechar_objeto();
    return std::move(e).texto();
}

std::string arquivo_posicoes(const std::vector<std::pair<std::string, std::vector<RegistroFalso>>>& grupos) {
    data::json::Escritor e{data::json::Escritor::Estilo::Compacto};
    e.abrir_objeto();
    e.chave("Empresa");
    e.abrir_objeto();
    for (const auto& [nome, registros] : grupos) {
        e.chave(nome);
        e.abrir_lista();
        for (const auto& r : registros) {
            e.abrir_objeto();
            e.chave("ser");
            e.texto(r.ser);
            e.chave("prEx");
            e.numero(r.prEx);
            e.chave("nmEmp");
            e.texto(r.nmEmp);
            e.chave("mer");
            e.texto(r.mer);
            e.chave("espPap");
            e.texto(r.espPap);
            e.chave("poCob");
            e.numero(r.poCob);
            e.chave("posTr");
            e.numero(r.posTr);
            e.chave("posDe");
            e.numero(r.posDe);
            e.chave("posTo");
            e.numero(r.posTo);
            e.chave("dtVen");
            e.texto(r.dtVen);
            e.chave("tMerc");
            e.texto(r.tMerc);
            // These two members are the same in each record; no field of RegistroFalso changes
            // them.
            e.chave("qtdClTit");
            e.inteiro(3);
            e.chave("qtdClLan");
            e.nulo();
            e.fechar_objeto();
        }
        e.fechar_lista();
    }
    e.fechar_objeto();
    e.fechar_objeto();
    return std::move(e).texto();
}

data::ServicosB3 B3Falsa::servicos() const {
    // The three sites can share one address because their paths differ: /InstDados, /json and
    // /bdi.
    data::ServicosB3 s;
    s.historico = servidor.endereco();
    s.site = servidor.endereco();
    s.arquivos = servidor.endereco();
    s.download_conexao = 2s;
    s.download_total = 5s;
    s.sonda_total = 2s;
    s.bdi_conexao = 2s;
    s.bdi_total = 5s;
    s.bdi_recuo = 1ms;
    return s;
}

// The date is day first here and year first in the two paths below: 15 March 2024 gives
// COTAHIST_D15032024.ZIP.
std::string B3Falsa::caminho_cotahist(year_month_day d) {
    return fmt::format("/InstDados/SerHist/COTAHIST_D{:02}{:02}{:04}.ZIP", unsigned(d.day()), unsigned(d.month()),
                       int(d.year()));
}

std::string B3Falsa::caminho_posicoes(year_month_day d) {
    return fmt::format("/json/{:04}{:02}{:02}/Posicoes/Empresa/SI_C_OPCPOSABEMP.json", int(d.year()),
                       unsigned(d.month()), unsigned(d.day()));
}

// The day appears twice, as both ends of the range, then page and page size: page 2 of 1000 ends
// in /2024-03-15/2024-03-15/2/1000.
std::string B3Falsa::caminho_bdi(year_month_day d, std::uint64_t pagina, std::uint64_t tamanho) {
    const auto data = fmt::format("{:04}-{:02}-{:02}", int(d.year()), unsigned(d.month()), unsigned(d.day()));
    return fmt::format("/bdi/table/OpenPositionsEquities/{}/{}/{}/{}", data, data, pagina, tamanho);
}

void B3Falsa::publicar_cotahist(year_month_day dia, std::string zip) {
    servidor.responder("GET", caminho_cotahist(dia), {200, {{"Content-Type", "application/zip"}}, std::move(zip), {}});
}

void B3Falsa::publicar_bdi(year_month_day dia, const std::vector<std::string>& paginas) {
    // The probe asks for pages of one row, so its page count equals a row count: 3 pages of 1000
    // are announced as 3000, even if the last body holds fewer rows. With no pages it says 0 and
    // no other page is registered.
    const RespostaFalsa sonda{200, {{"Content-Type", "application/json"}},
                              pagina_bdi(std::int64_t(paginas.size()) * 1000, {}), {}};
    servidor.responder("POST", caminho_bdi(dia, 1, 1), sonda);
    for (std::size_t i = 0; i < paginas.size(); ++i) {
        // Pages are numbered from 1, so index 0 is served as page 1. The body goes out as given,
        // with whatever page count the caller wrote in it.
        servidor.responder("POST", caminho_bdi(dia, i + 1, 1000),
                           {200, {{"Content-Type", "application/json"}}, paginas[i], {}});
    }
}

void B3Falsa::publicar_posicoes(year_month_day dia, std::string json) {
    const std::string caminho = caminho_posicoes(dia);
    // HEAD has an empty body but the same content type as GET. The text is moved only into the GET
    // reply.
    servidor.responder("HEAD", caminho, {200, {{"Content-Type", "application/json; charset=utf-8"}}, "", {}});
    servidor.responder("GET", caminho, {200, {{"Content-Type", "application/json; charset=utf-8"}}, std::move(json), {}});
}

}  // namespace qor::teste
