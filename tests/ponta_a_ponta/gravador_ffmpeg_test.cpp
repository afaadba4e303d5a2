// The recorder with the real encoder: a couple of seconds of frames, stopped by the marker file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "gravador/gravador.hpp"
#include "gui/gravador_falso.hpp"
#include "pasta_temporaria.hpp"

using namespace qor::app::gravador;
using namespace std::chrono;

using qor::teste::esperar_arquivo;
using qor::teste::ToolkitFalso;

namespace {

std::filesystem::path mais(const std::filesystem::path& p, const char* s) { return p.native() + s; }
auto imagem = qor::teste::imagem_lisa;
auto saida_de = qor::teste::saida_do_comando;

}  // namespace

TEST(Gravador, GravaUmVideoComOFfmpeg) {
    if (saida_de("command -v ffmpeg").empty() || saida_de("command -v ffprobe").empty())
        GTEST_SKIP() << "ffmpeg/ffprobe fora do PATH";
    qor::teste::PastaTemporaria pasta;
    const auto video = pasta / "gravacao.mp4";
    ToolkitFalso t;
    t.ponteiro_em_pontos = std::pair{10.0f, 10.0f};
    t.ppp = 2.0f;
    Gravador g([&] { return std::optional<std::string>(video.string()); });
    t.a_entregar = {imagem(161, 121, 40)};
    g.quadro(t);
    g.quadro(t);  // the first image starts the encoder; the pump repeats it until told to stop
    // The encoder creates the video once it has read its first frames; from then on the
    // frames flow at the pump's rate.
    ASSERT_TRUE(esperar_arquivo(video, 60s));
    t.a_entregar = {imagem(161, 121, 200)};
    g.quadro(t);
    std::this_thread::sleep_for(2s);
    std::ofstream(mais(video, ".parar")) << "";
    ASSERT_TRUE(esperar_arquivo(mais(video, ".parar.ok"), 60s));

    const auto sonda = saida_de("ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                                "stream=width,height,r_frame_rate,nb_read_frames -of default=nw=1 '" +
                                video.string() + "'");
    EXPECT_NE(sonda.find("width=160"), std::string::npos) << sonda;  // cropped to even sizes
    EXPECT_NE(sonda.find("height=120"), std::string::npos) << sonda;
    EXPECT_NE(sonda.find("r_frame_rate=10/1"), std::string::npos) << sonda;
    const auto i = sonda.find("nb_read_frames=");
    ASSERT_NE(i, std::string::npos);
    const int quadros = std::atoi(sonda.c_str() + i + 15);
    EXPECT_GE(quadros, 5);  // 20 at 10 a second when the encoder keeps up; less on a loaded machine
    EXPECT_LE(quadros, 1000);
}
