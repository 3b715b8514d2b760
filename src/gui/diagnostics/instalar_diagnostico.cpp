#include "instalar_diagnostico.h"

#include "caixas.h"
#include "diagnostico_janela.h"
#include "dmkemst.h"
#include "ganchos.h"
#include "janela_principal.h"
#include "problema_banco_janela.h"

namespace kemst {

void instalarDiagnostico()
{
    GanchosPrincipal &g = ganchosPrincipal();
    g.comandos[QStringLiteral("diagnostico")] = [](TfrmMain &m) {
        QWidget *sobre = JanelaAtiva() ? JanelaAtiva() : &m;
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
        definirJanelaAtiva(nullptr);
    };
}

} // namespace kemst
