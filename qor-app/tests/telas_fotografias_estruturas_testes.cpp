// The structure screens in a real window under Xvfb, from the shared Bitcoin samples, saved as PNGs beside the
// test binary to be looked at: the options tab with its suggested structures, the send confirmation over it,
// the simulator tab with its delete confirmation, and the positions tab with the job panel and the zero
// confirmation.
#include <gtest/gtest.h>

#include <chrono>

#include "gui/amostras_das_telas.hpp"
#include "gui/janela_de_teste.hpp"
#include "simulador_btc/envio_de_pernas.hpp"
#include "telas/estruturas/dialogos.hpp"
#include "telas/estruturas/tela_posicoes.hpp"
#include "telas/estruturas/tela_simulador.hpp"
#include "telas/tela_opcoes.hpp"

namespace qor::app::telas {
namespace {

using namespace std::chrono;

// One window size with its theme. The suffix goes between the picture's name and its extension, so
// the sizes do not write over each other.
struct Tamanho {
    int largura;
    int altura;
    bool escuro;
    const char* sufixo;
};
// The dark size has no suffix and the light one has "-grande": the positions tab becomes
// tela-posicoes.png and tela-posicoes-grande.png.
constexpr Tamanho kTamanhos[] = {{1280, 800, true, ""}, {1600, 1000, false, "-grande"}};

// Used for the pictures of all three tests. It takes the name by value and appends to it, and
// returns the image or the error text, which the tests check before going on. The drawing runs
// during this call, so callers can capture their locals by reference.
std::expected<ui::Imagem, std::string> foto(const Tamanho& t, const std::function<void()>& tela, std::string nome) {
    teste::Fotografia f;
    f.largura = t.largura;
    f.altura = t.altura;
    f.tema_escuro = t.escuro;
    // ImGui sizes windows and popups from what earlier frames measured, so a dialog needs more
    // than one frame to settle.
    f.quadros = 4;
    return teste::fotografar(f, tela, nome + t.sufixo + ".png");
}

TEST(FotografiaDasEstruturas, OpcoesComSugestoesEDialogoDeEnvio) {
    if (!teste::ha_tela()) GTEST_SKIP() << "sem DISPLAY: rode pelo scripts/testar.sh (xvfb-run)";
    const RetratoDeOpcoes r = teste::amostra_do_retrato_btc();
    // Kept in a named local because the state below stores its address; it has to outlive s and
    // the copies made of it.
    const EstadoAnaliseCripto resultado = ia::Pronta{teste::amostra_de_sugestoes()};
    EstadoDaSugestao s;
    s.resultado = &resultado;
    s.envio.ambiente = data::Ambiente::Real;
    s.envio.tem_chave = true;
    s.envio.contratos_por_perna = 0.05;
    // One flag for each suggestion, in the same order: the second shows as already sent and the
    // other two can still be sent.
    s.envio.ja_enviadas = {false, true, false};
    s.modal = {nullptr, false};
    for (const auto& t : kTamanhos) {
        auto sem = foto(t, [&] { tela_opcoes(&r, 2026y / 12 / 25, teste::AGORA_BTC, s); }, "tela-opcoes-sugestoes");
        ASSERT_TRUE(sem) << sem.error();
        // Copied, so the confirmation set on it does not reach s. Otherwise the picture without a
        // dialog would show one from the second size on.
        EstadoDaSugestao com = s;
        // An index, not a flag: 0 asks for confirmation of the first suggestion, one of those not
        // yet sent.
        com.envio.confirmacao_pendente = 0;
        auto dialogo = foto(t, [&] { tela_opcoes(&r, 2026y / 12 / 25, teste::AGORA_BTC, com); }, "dialogo-enviar");
        ASSERT_TRUE(dialogo) << dialogo.error();
    }
}

TEST(FotografiaDasEstruturas, SimuladorEExclusao) {
    if (!teste::ha_tela()) GTEST_SKIP() << "sem DISPLAY: rode pelo scripts/testar.sh (xvfb-run)";
    const RetratoDeOpcoes r = teste::amostra_do_retrato_btc();
    const auto c = teste::amostra_da_carteira_btc();
    for (const auto& t : kTamanhos) {
        auto todas =
            foto(t, [&] { estruturas::tela_estruturas_sugeridas(c, r.series, teste::AGORA_BTC, 2, std::nullopt); },
                 "tela-simulador");
        ASSERT_TRUE(todas) << todas.error();
        auto excluir = foto(
            t,
            [&] {
                // The registration moment of the fifth structure says which one the confirmation
                // is about. The index is not checked, so the sample portfolio must keep at least
                // five.
                estruturas::tela_estruturas_sugeridas(c, r.series, teste::AGORA_BTC, 0, c.estruturas[4].registrada,
                                                      {nullptr, false});
            },
            "dialogo-excluir");
        ASSERT_TRUE(excluir) << excluir.error();
    }
}

TEST(FotografiaDasEstruturas, PosicoesEZeragem) {
    if (!teste::ha_tela()) GTEST_SKIP() << "sem DISPLAY: rode pelo scripts/testar.sh (xvfb-run)";
    const RetratoDeOpcoes r = teste::amostra_do_retrato_btc();
    const auto c = teste::amostra_da_carteira_btc();
    const data::ContaOpcoes conta{"USDT", 25310.42, 18760.05, -142.37, true};
    const std::vector<data::PosicaoOpcao> posicoes{{"BTC-261225-104000-C", 0.01, 0, 0, 0}};
    // Holds the addresses of posicoes and conta, so both are declared before it and outlive it.
    estruturas::EstadoPosicoes e;
    e.conta_vista = "conta vista às 09:58";
    e.posicoes = &posicoes;
    e.conta = &conta;
    e.ambiente = data::Ambiente::Demo;
    e.filtro_posicoes = 2;
    // The fourth structure must carry an execution record, since it is dereferenced without a
    // check; the job panel shows that record as a finished job.
    e.andamento = simulador_btc::andamento::Concluido{*c.estruturas[3].execucao};
    // A reference into c, which is const here, so it stays valid for both sizes.
    const auto& aberta = c.estruturas[2];
    for (const auto& t : kTamanhos) {
        auto tab = foto(t, [&] { estruturas::tela_posicoes_binance(e, c, r.series, teste::AGORA_BTC, {}); },
                        "tela-posicoes");
        ASSERT_TRUE(tab) << tab.error();
        // Where the dialog leaves its answers. They are declared inside the loop so that each size
        // starts with none, and the test does not read them.
        bool fechar = false;
        std::optional<core::DataHora> confirmado;
        auto zerar = foto(
            t,
            [&] {
                // The tab is drawn first in the same frame so that the dialog opens over it, as
                // the picture's subject requires. The tab is on the demo account while the dialog
                // is given the real one.
                estruturas::tela_posicoes_binance(e, c, r.series, teste::AGORA_BTC, {});
                estruturas::modal_zerar_estrutura({nullptr, false}, data::Ambiente::Real, aberta,
                                                  simulador_btc::pernas_para_zerar(aberta, r.series), r.series,
                                                  {fechar, confirmado});
            },
            "dialogo-zerar");
        ASSERT_TRUE(zerar) << zerar.error();
    }
}

}  // namespace
}  // namespace qor::app::telas
