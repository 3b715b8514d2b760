#include "instalar_declaracao.h"

#include "dmkemst.h"
#include "ganchos.h"
#include "inconsistencias.h"
#include "janela_principal.h"
#include "lista_declaracoes_janela.h"
#include "nova_declaracao_janela.h"

#include <QPointer>

namespace kemst {

namespace {

QPointer<TfrmMain> &principal()
{
    static QPointer<TfrmMain> p;
    return p;
}

} // namespace

TfrmMain *janelaPrincipalDeclaracoes() { return principal(); }

void instalarJanelasDeclaracao()
{
    GanchosPrincipal &g = ganchosPrincipal();
    g.criarListaDeclaracoes = [](TDMKEMST &dm, TfrmMain &m) -> TfrmBaseForm * {
        principal() = &m;
        return new TfrmKemKemI1(dm);
    };
    g.novaDeclaracao = [](TfrmMain &m) {
        principal() = &m;
        if (TDMKEMST *dm = DMKEMST())
            NovaDeclaracao(*dm, &m);
    };
    g.criarInconsistencias = []() -> std::shared_ptr<void> {
        auto *store = new TCtrlInconsistencias;
        definirCtrlInconsistencias(store);
        return std::shared_ptr<void>(store, [](void *p) {
            auto *s = static_cast<TCtrlInconsistencias *>(p);
            if (CtrlInconsistencias() == s)
                definirCtrlInconsistencias(nullptr);
            delete s;
        });
    };
}

} // namespace kemst
