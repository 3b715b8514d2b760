/*
 * Registers two main-window hooks. The "diagnostico" command runs the wizard modally over the
 * current active window, or over the main window when there is none. The database-problem hook
 * shows the problem dialog for the given status.
 */
#include "gui/diagnostics/instalar_diagnostico.h"

#include "gui/comum/caixas.h"
#include "gui/diagnostics/diagnostico_janela.h"
#include "storage/dmkemst.h"
#include "gui/app/ganchos.h"
#include "gui/app/janela_principal.h"
#include "gui/diagnostics/problema_banco_janela.h"

namespace kemst {

void instalarDiagnostico()
{
    GanchosPrincipal &g = ganchosPrincipal();
    g.comandos[QStringLiteral("diagnostico")] = [](TfrmMain &m) {
        QWidget *sobre = JanelaAtiva() ? JanelaAtiva() : &m;
        // Kept before the wizard becomes the active window, so whatever was active before gets the
        // role back when the wizard closes.
        QWidget *anterior = JanelaAtiva();
        TfrmDiag d(DMKEMST(), sobre);
        definirJanelaAtiva(&d);
        exibirModal(d);
        definirJanelaAtiva(anterior);
    };
    g.problemaBanco = [](TfrmMain &m, int status) {
        TfrmQuestM3 d(status, DMKEMST(), &m);
        definirJanelaAtiva(&d);
        exibirModal(d);
        // The problem dialog always leaves no active window behind, unlike the wizard, which
        // restores the previous one.
        definirJanelaAtiva(nullptr);
    };
}

} // namespace kemst
