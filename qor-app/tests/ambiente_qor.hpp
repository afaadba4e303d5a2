#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "arquivo_atomico.hpp"
#include "plataforma/credenciais.hpp"
#include "pasta_temporaria.hpp"

namespace qor::teste {

namespace fs = std::filesystem;

// Points the roaming folder at a temporary one and clears the variables that would make
// a test depend on the machine; everything is put back afterwards.
class AmbienteQor : public ::testing::Test {
protected:
    static constexpr const char* kVariaveis[] = {"APPDATA",         "XDG_CONFIG_HOME",  "HOME",
                                                 "BINANCE_API_KEY", "BINANCE_API_SECRET", "DBUS_SESSION_BUS_ADDRESS"};

    void SetUp() override {
        for (const char* v : kVariaveis) {
            if (const char* x = std::getenv(v)) antes_[v] = x;
            ::unsetenv(v);
        }
        ::setenv("APPDATA", (pasta_ / "roaming").c_str(), 1);
    }
    void TearDown() override {
        for (const char* v : kVariaveis) {
            ::unsetenv(v);
            if (auto it = antes_.find(v); it != antes_.end()) ::setenv(v, it->second.c_str(), 1);
        }
    }

    fs::path dados() const { return pasta_ / "roaming" / "qor"; }
    fs::path config() const { return dados() / "config.toml"; }

    static void escrever(const fs::path& p, std::string_view texto) {
        fs::create_directories(p.parent_path());
        std::ofstream f(p, std::ios::binary);
        f << texto;
    }
    static std::string conteudo(const fs::path& p) { return qor::data::ler_arquivo(p).value_or("(ausente)"); }

    PastaTemporaria pasta_;
    std::map<std::string, std::string> antes_;
};

// The computer's clock at a local date and time, whatever the machine's time zone.
inline std::chrono::system_clock::time_point instante_local(std::chrono::year_month_day d, std::chrono::seconds hora) {
    std::tm tm{};
    tm.tm_year = static_cast<int>(d.year()) - 1900;
    tm.tm_mon = static_cast<int>(static_cast<unsigned>(d.month())) - 1;
    tm.tm_mday = static_cast<int>(static_cast<unsigned>(d.day()));
    tm.tm_sec = static_cast<int>(hora.count());
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

// A credential store in memory that can be made to fail, counting what it is asked.
class CofreDeTeste : public app::plataforma::Credenciais {
public:
    std::expected<std::optional<std::string>, std::string> ler(std::string_view nome) override {
        const bool binance = nome == "binance_segredo";
        if (binance) ++leituras;
        if (!le) return std::unexpected("chaveiro fora do ar");
        const std::string& s = binance ? guardado : outros[std::string(nome)];
        if (s.empty()) return std::optional<std::string>{};
        return std::optional<std::string>{s};
    }
    std::expected<void, std::string> gravar(std::string_view nome, std::string_view segredo) override {
        const bool binance = nome == "binance_segredo";
        if (binance) ++gravacoes;
        if (!grava) return std::unexpected("chaveiro trancado");
        (binance ? guardado : outros[std::string(nome)]) = segredo;
        return {};
    }
    std::string onde() const override { return "no cofre de senhas do sistema"; }
    std::string guardado;                       // the Binance secret
    std::map<std::string, std::string> outros;  // the other secrets, by name
    bool le = true;
    bool grava = true;
    int leituras = 0;
    int gravacoes = 0;
};

}  // namespace qor::teste
