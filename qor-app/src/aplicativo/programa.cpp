#include "aplicativo/programa.hpp"

#include "ajustes/pastas.hpp"
#include "aplicativo/entrada.hpp"
#include "binance/klines.hpp"
#include "binance_ordens/cliente_ordens.hpp"
#include "gravador/gravador.hpp"
#include "gravador/toolkit_janela.hpp"
#include "plataforma/caixa_de_erro.hpp"
#include "plataforma/pastas.hpp"
#include "plataforma/trava_da_pasta.hpp"

namespace qor::app {

ServicosWorker servicos_do_worker(const std::optional<std::string>& base) {
    ServicosWorker s;
    if (base && !base->empty()) {
        s.b3.historico = *base;
        s.b3.site = *base;
        s.b3.arquivos = *base;
        s.selic.endereco = *base;
        s.yahoo.base = *base;
        s.cripto = data::ServicosCripto::todos_em(*base);
    }
    return s;
}

AmbienteDoAplicativo ambiente_do_programa(ui::JanelaPrincipal& janela) {
    AmbienteDoAplicativo a;
    a.repintura = janela.repintura();
    const auto base = plataforma::ler_variavel(kVariavelServicos);
    const ServicosWorker servicos = servicos_do_worker(base);
    if (base && !base->empty()) a.ia_em = *base;
    a.renko.acervo = servicos.cripto.arquivo;
    a.renko.fita.base_fluxo = servicos.cripto.fluxo_futuros;
    // The gap between the last archived day and now is filled from the exchange's one-minute klines.
    a.renko.candles = [c = servicos.cripto](bool perp, data::json::DataHora desde) {
        return data::buscar_klines(c, perp, 1, desde);
    };
    a.envios.servico = data::servico_opcoes_binance(servicos.cripto);
    a.iniciar_worker = [servicos](std::shared_ptr<const ContextoJanela> j) {
        return iniciar_worker(std::move(j), servicos);
    };
    return a;
}

int executar_qor(const ui::OpcoesDaJanela& opcoes,
                 const std::function<bool(Aplicativo&, ui::JanelaPrincipal&)>& depois_do_quadro) {
    // A second copy would write its older lists over the first one's: it stops before reading anything.
    auto trava = plataforma::TravaDaPasta::tomar(pasta_de_dados());
    if (!trava) {
        plataforma::mostrar_caixa_de_erro("QOR", trava.error());
        return 0;
    }
    auto aberta = ui::JanelaPrincipal::abrir(opcoes);
    if (!aberta) {
        const std::string detalhe = detalhe_da_falha_ao_abrir(aberta.error());
        plataforma::mostrar_caixa_de_erro("QOR", registrar_falha_ao_abrir(detalhe, pasta_de_dados()));
        return 0;
    }
    ui::JanelaPrincipal& janela = **aberta;
    JanelaReal quadro(janela);
    gravador::Gravador gravador;
    gravador::ToolkitDaJanela toolkit(janela);
    std::unique_ptr<Aplicativo> app = Aplicativo::novo(ambiente_do_programa(janela));
    // The fonts are rasterised once, on the first frame, at the settings' zoom.
    janela.mudar_escala(app->ajustes.escala);
    bool seguir = true;
    while (seguir) {
        if (!janela.passo([&] {
                gravador.quadro(toolkit);
                app->atualizar(quadro);
            })) {
            // Orders on their way to the exchange: closing now would lose the only record of them.
            if (!app->segurar_fechamento()) break;
            janela.cancelar_fechamento();
            continue;
        }
        if (depois_do_quadro) seguir = depois_do_quadro(*app, janela);
    }
    // Entry tips of the real tips setup must not outlive the program that would protect their fill.
    app->encerrar_modo_real(std::chrono::seconds{10});
    return 0;
}

}  // namespace qor::app
