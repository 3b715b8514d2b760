/*
 * Registers the maintenance windows with the main window's hooks: three commands by key, and the
 * copy made on exit. Each handler first fetches DMKEMST() and does nothing when it returns null.
 */
#include "gui/maintenance/instalar_manutencao.h"

#include "gui/maintenance/copia_saida_janela.h"
#include "gui/maintenance/copia_seguranca_janela.h"
#include "gui/maintenance/corrigir_janela.h"
#include "storage/dmkemst.h"
#include "gui/app/ganchos.h"
#include "gui/app/janela_principal.h"

namespace kemst {

void instalarJanelasManutencao()
{
    GanchosPrincipal &g = ganchosPrincipal();
    // The key names the main window's command; the main window is passed as the parent.
    g.comandos[QStringLiteral("copiaSeguranca")] = [](TfrmMain &m) {
        if (TDMKEMST *dm = DMKEMST())
            abrirCopiaSeguranca(*dm, &m);
    };
    g.comandos[QStringLiteral("restaurarCopia")] = [](TfrmMain &m) {
        if (TDMKEMST *dm = DMKEMST())
            abrirRestauracao(*dm, &m);
    };
    g.comandos[QStringLiteral("corrigirBanco")] = [](TfrmMain &m) {
        if (TDMKEMST *dm = DMKEMST())
            abrirCorrecao(*dm, &m);
    };
    // The main window calls this on its closing path.
    g.copiaAoSair = [](TfrmMain &m) {
        if (TDMKEMST *dm = DMKEMST())
            executarCopiaDeSaida(*dm, &m);
    };
}

} // namespace kemst
