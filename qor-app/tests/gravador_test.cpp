#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "arquivo_atomico.hpp"
#include "gravador/gravador.hpp"
#include "gui/gravador_falso.hpp"
#include "pasta_temporaria.hpp"

using namespace qor::app::gravador;
using namespace std::chrono;

using qor::teste::ToolkitFalso;

namespace {

std::filesystem::path mais(const std::filesystem::path& p, const char* s) { return p.native() + s; }
auto imagem = qor::teste::imagem_lisa;

}  // namespace

TEST(Gravador, SemAVariavelNaoFazNada) {
    ToolkitFalso t;
    t.a_entregar.push_back(imagem(4, 4, 9));
    Gravador g([] { return std::nullopt; });
    g.quadro(t);
    EXPECT_FALSE(g.ativo());
    EXPECT_EQ(t.capturas_pedidas, 0);
    EXPECT_TRUE(t.repinturas.empty());
}

TEST(Gravador, SemCodificadorGravaInicioELogVazioESoIsso) {
    qor::teste::PastaTemporaria pasta;
    const auto video = pasta / "video.mp4";
    ToolkitFalso t;
    Gravador g([&] { return std::optional<std::string>(video.string()); }, "qor-codificador-que-nao-existe");
    g.quadro(t);  // first frame: no image yet
    EXPECT_TRUE(g.ativo());
    EXPECT_FALSE(g.iniciado());
    EXPECT_EQ(t.capturas_pedidas, 1);
    EXPECT_EQ(t.repinturas, std::vector<milliseconds>{100ms});

    t.a_entregar = {imagem(8, 6, 1), imagem(8, 6, 2)};
    g.quadro(t);
    EXPECT_TRUE(g.iniciado());
    EXPECT_TRUE(std::filesystem::exists(mais(video, ".inicio")));
    const auto inicio = *qor::data::ler_arquivo(mais(video, ".inicio"));
    EXPECT_FALSE(inicio.empty());
    EXPECT_EQ(inicio.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(mais(video, ".log")));
    EXPECT_EQ(std::filesystem::file_size(mais(video, ".log")), 0u);

    // no retry on later frames, and the window keeps capturing itself
    t.a_entregar = {imagem(8, 6, 3)};
    g.quadro(t);
    EXPECT_EQ(t.capturas_pedidas, 3);
    // the start failed before any pump existed: nothing can write the video or the end marker later
    EXPECT_FALSE(std::filesystem::exists(video));
    EXPECT_FALSE(std::filesystem::exists(mais(video, ".parar.ok")));
}

// Whatever QOR_GRAVAR holds, the encoder reads it as the output file's name, never as an option nor as
// another protocol.
TEST(Gravador, NomeDoVideoNuncaViraOpcao) {
    const auto base = argumentos_do_codificador(640, 480, "video.mp4");
    for (const char* nome : {"-y", "-i", "--help", "-f.mp4", "concat:a|b", "video.mp4"}) {
        const auto args = argumentos_do_codificador(640, 480, nome);
        ASSERT_EQ(args.size(), base.size()) << nome;
        EXPECT_EQ(args.back(), std::string("file:") + nome);
        for (std::size_t i = 0; i + 1 < args.size(); ++i) EXPECT_EQ(args[i], base[i]) << nome;
    }
}

TEST(Gravador, MarcaDoPonteiro) {
    const int w = 40, h = 30;
    std::vector<std::uint8_t> q(w * h * 4, 0);
    pintar_ponteiro(q, w, h, 10.7f, 5.2f);  // tip at (10, 5)
    auto px = [&](int x, int y) { return q[static_cast<std::size_t>((y * w + x) * 4)]; };
    EXPECT_EQ(px(10, 5), 255);   // row 0: one white pixel
    EXPECT_EQ(px(11, 5), 0);
    EXPECT_EQ(px(10, 8), 255);   // row 3 covers 10 … 12
    EXPECT_EQ(px(11, 8), 20);
    EXPECT_EQ(px(12, 8), 255);
    EXPECT_EQ(px(13, 8), 0);
    for (int x = 10; x <= 24; ++x) EXPECT_EQ(px(x, 26), 255) << x;  // row 21: 15 pixels, all white
    EXPECT_EQ(px(25, 26), 0);
    EXPECT_EQ(q[static_cast<std::size_t>((5 * w + 10) * 4 + 3)], 255);

    // clipped at the edges: nothing painted outside, no crash
    std::vector<std::uint8_t> borda(w * h * 4, 0);
    pintar_ponteiro(borda, w, h, 35.0f, 25.0f);
    EXPECT_EQ(borda[static_cast<std::size_t>((29 * w + 35) * 4)], 255);
    pintar_ponteiro(borda, w, h, -5.0f, -10.0f);
    pintar_ponteiro(borda, w, h, std::nanf(""), 1e30f);
    std::vector<std::uint8_t> negativo(w * h * 4, 0);
    pintar_ponteiro(negativo, w, h, -3.0f, -3.0f);
    // row j = 3 lies at y 0 and covers x −3 … −1: nothing; row 5 covers −3 … 0: x 0 painted
    EXPECT_EQ(negativo[static_cast<std::size_t>((0 * w + 0) * 4)], 0);
    EXPECT_EQ(negativo[static_cast<std::size_t>((2 * w + 0) * 4)], 255);
}

// A pump with a fake clock: every frame is written, the stop file ends it before the next,
// a capture of another size is skipped and the first frame before any capture is black.
TEST(Gravador, BombaEscreveNoRitmoDoRelogioEParaNoArquivo) {
    qor::teste::PastaTemporaria pasta;
    auto slot = std::make_shared<SlotDeCaptura>();
    steady_clock::time_point agora{};
    std::vector<steady_clock::time_point> acordou;
    std::vector<std::vector<std::uint8_t>> quadros;
    bool encerrado = false;

    Bomba b;
    b.largura = 2;
    b.altura = 1;
    b.slot = slot;
    b.caminho_parar = pasta / "v.mp4.parar";
    b.relogio.agora = [&] { return agora; };
    b.relogio.dormir_ate = [&](steady_clock::time_point t) {
        acordou.push_back(t);
        agora = t;
    };
    b.escrever = [&](const std::vector<std::uint8_t>& q) {
        quadros.push_back(q);
        const auto n = quadros.size();
        std::lock_guard l(slot->trava);
        if (n == 1) slot->captura = Captura{imagem(2, 1, 7), std::nullopt};
        if (n == 2) slot->captura = Captura{imagem(3, 1, 9), std::nullopt};  // resized: skipped
        if (n == 3) agora += 350ms;                                            // the machine stalled
        if (n == 6) std::ofstream(pasta / "v.mp4.parar") << "x";
        return true;
    };
    b.encerrar = [&] { encerrado = true; };
    bombear_quadros(b);

    ASSERT_EQ(quadros.size(), 6u);
    EXPECT_EQ(quadros[0], std::vector<std::uint8_t>(8, 0));
    EXPECT_EQ(quadros[1], (std::vector<std::uint8_t>{7, 7, 7, 255, 7, 7, 7, 255}));
    EXPECT_EQ(quadros[2], quadros[1]);
    EXPECT_TRUE(encerrado);
    EXPECT_TRUE(std::filesystem::exists(pasta / "v.mp4.parar.ok"));
    // ticks at 100, 200 ms; after the stall (now 550 ms) ticks 300, 400, 500 go back to back
    ASSERT_GE(acordou.size(), 2u);
    EXPECT_EQ(acordou[0], steady_clock::time_point{} + 100ms);
    EXPECT_EQ(acordou[1], steady_clock::time_point{} + 200ms);
    EXPECT_EQ(acordou.size(), 3u);  // the sixth tick (at 600 ms) is the only one slept for afterwards
}

TEST(Gravador, PararJaPresenteEncerraSemQuadro) {
    qor::teste::PastaTemporaria pasta;
    std::ofstream(pasta / "v.parar") << "";
    int escritos = 0;
    bool encerrado = false;
    Bomba b;
    b.largura = 2;
    b.altura = 2;
    b.slot = std::make_shared<SlotDeCaptura>();
    b.caminho_parar = pasta / "v.parar";
    b.escrever = [&](const auto&) { return ++escritos, true; };
    b.encerrar = [&] { encerrado = true; };
    bombear_quadros(b);
    EXPECT_EQ(escritos, 0);
    EXPECT_TRUE(encerrado);
    EXPECT_TRUE(std::filesystem::exists(pasta / "v.parar.ok"));
}
