// The recorder inside the real program, in a real window (the tests run under Xvfb).
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "gui/gravador_falso.hpp"
#include "pasta_temporaria.hpp"

using namespace std::chrono;

using qor::teste::esperar_arquivo;

namespace {

auto saida_de = qor::teste::saida_do_comando;

// Starts qor with the given environment additions; the data folder lives in `pasta`.
pid_t iniciar_qor(const qor::teste::PastaTemporaria& pasta, const std::vector<std::string>& ambiente) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("APPDATA", (pasta / "appdata").c_str(), 1);
        ::setenv("HOME", pasta.caminho().c_str(), 1);
        ::setenv("QOR_SERVICOS", "http://127.0.0.1:9", 1);  // nothing reaches the internet
        for (const auto& a : ambiente) ::putenv(const_cast<char*>(a.c_str()));
        ::execl(QOR_EXECUTAVEL, QOR_EXECUTAVEL, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

void encerrar(pid_t pid) {
    ::kill(pid, SIGTERM);
    int status;
    ::waitpid(pid, &status, 0);
}

}  // namespace

TEST(GravadorNoQor, GravaAJanelaAtePedirParaParar) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "sem DISPLAY (rode sob xvfb-run)";
    if (saida_de("command -v ffprobe").empty()) GTEST_SKIP() << "ffprobe fora do PATH";
    qor::teste::PastaTemporaria pasta;
    const auto video = pasta / "janela.mp4";
    const std::string var = "QOR_GRAVAR=" + video.string();
    const pid_t pid = iniciar_qor(pasta, {var});
    ASSERT_GT(pid, 0);

    ASSERT_TRUE(esperar_arquivo(video.native() + ".inicio", 60s));
    // the encoder creates the video once it has read its first frames; then they flow at 10 a second
    ASSERT_TRUE(esperar_arquivo(video, 60s));
    std::this_thread::sleep_for(3s);
    std::ofstream(video.native() + ".parar") << "";
    const bool terminou = esperar_arquivo(video.native() + ".parar.ok", 60s);
    encerrar(pid);
    ASSERT_TRUE(terminou);

    const auto sonda = saida_de("ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                                "stream=width,height,r_frame_rate,nb_read_frames -of default=nw=1 '" +
                                video.string() + "'");
    EXPECT_NE(sonda.find("r_frame_rate=10/1"), std::string::npos) << sonda;
    const auto w = sonda.find("width="), h = sonda.find("height="), n = sonda.find("nb_read_frames=");
    ASSERT_NE(w, std::string::npos) << sonda;
    ASSERT_NE(n, std::string::npos) << sonda;
    // the window's size in pixels, cut down to even numbers
    EXPECT_GE(std::atoi(sonda.c_str() + w + 6), 760);
    EXPECT_GE(std::atoi(sonda.c_str() + h + 7), 560);
    const int quadros = std::atoi(sonda.c_str() + n + 15);
    // 30 frames at 10 a second when the encoder keeps up; a loaded machine slows the encoder
    // and with it the pump, which blocks on the pipe, so only demand a recording that flowed
    EXPECT_GE(quadros, 5) << sonda;
    EXPECT_LE(quadros, 2000) << sonda;
}

TEST(GravadorNoQor, SemFfmpegNoPathSoFicamInicioELog) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "sem DISPLAY (rode sob xvfb-run)";
    qor::teste::PastaTemporaria pasta;
    std::filesystem::create_directories(pasta / "vazio");
    const auto video = pasta / "janela.mp4";
    const std::string var = "QOR_GRAVAR=" + video.string();
    const std::string path = "PATH=" + (pasta / "vazio").string();
    const pid_t pid = iniciar_qor(pasta, {var, path});
    ASSERT_GT(pid, 0);
    const bool comecou = esperar_arquivo(video.native() + ".inicio", 30s);
    std::this_thread::sleep_for(1s);
    // still running: the failure did not bring the window down
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), 0);
    encerrar(pid);
    ASSERT_TRUE(comecou);
    EXPECT_TRUE(std::filesystem::exists(video.native() + ".log"));
    EXPECT_EQ(std::filesystem::file_size(video.native() + ".log"), 0u);
    EXPECT_FALSE(std::filesystem::exists(video));
    EXPECT_FALSE(std::filesystem::exists(video.native() + ".parar.ok"));
}
