// A day's quotes file, zipped as B3 serves it and asked for one day: no crash; what is taken as the
// day is that whole day (a header of the day first, a trailer last counting every line, each line of
// the layout's 245 bytes) and gives its quote lines back unchanged; the same file cut anywhere in its
// middle, or asked for another day, is refused.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "b3/cotahist.hpp"
#include "zip_falso.hpp"

using namespace std::chrono;
using namespace qor::data;

namespace {

constexpr year_month_day kDia = 2024y / March / 18;

std::vector<std::string_view> linhas(std::string_view texto) {
    std::vector<std::string_view> r;
    para_cada_linha(texto, [&](std::string_view l) { r.push_back(l); });
    return r;
}

// Whether the text is the whole day, read plainly from the layout rather than the way the reader reads it.
bool inteiro(std::string_view texto) {
    const auto ls = linhas(texto);
    if (ls.size() < 3) return false;
    for (std::string_view l : ls) {
        if (l.size() != 245) return false;
    }
    const std::string_view cabecalho = ls.front();
    const std::string_view rodape = ls.back();
    if (cabecalho.substr(0, 2) != "00" || cabecalho.substr(23, 8) != "20240318") return false;
    if (rodape.substr(0, 2) != "99" || campo_inteiro(rodape, 32, 11) != ls.size()) return false;
    for (std::size_t i = 1; i + 1 < ls.size(); ++i) {
        if (ls[i].substr(0, 2) != "01") return false;
    }
    return true;
}

std::string zip(std::string_view texto) { return qor::teste::montar_zip({{"COTAHIST_D18032024.TXT", std::string(texto)}}); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::string_view texto{reinterpret_cast<const char*>(dados), tamanho};
    const auto lido = ler_arquivo_do_dia(zip(texto), kDia);
    if (!lido) return 0;
    if (!inteiro(texto) || *lido != texto) std::abort();
    // Cut in its middle, the file is no longer the day (at least three whole lines: the half is past the
    // header and short of the trailer).
    if (ler_arquivo_do_dia(zip(texto.substr(0, texto.size() / 2)), kDia)) std::abort();
    if (ler_arquivo_do_dia(zip(texto), 2024y / March / 15)) std::abort();
    return 0;
}
