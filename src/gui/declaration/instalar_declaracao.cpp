#include "gui/declaration/instalar_declaracao.h"

#include "storage/dmkemst.h"
#include "gui/app/ganchos.h"
#include "validation/inconsistencias.h"
#include "gui/app/janela_principal.h"
#include "gui/declaration/lista_declaracoes_janela.h"
#include "gui/declaration/nova_declaracao_janela.h"
#include "gui/comum/caixas.h"
#include "gui/validation/visualizador_erros.h"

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
    // from a finding in the viewer to its declaration in the editor
    TfrmVErrosC1::aoAbrirAchado() = [](const ChaveDeclaracao &chave, int codigo, const QString &adicional) {
        TDMKEMST *dm = DMKEMST();
        if (!dm)
            return;
        QWidget *sobre = TfrmVErrosC1::existente() ? static_cast<QWidget *>(TfrmVErrosC1::existente())
                                                   : static_cast<QWidget *>(principal().data());
        try {
            AbrirDeclaracao(*dm, chave, sobre, codigo, adicional);
        } catch (const banco::ErroBanco &e) {
            interacaoJanelas().erro(QStringLiteral("Erro"), QStringLiteral("Impossível completar a Transação: \r\r") + e.texto());
        }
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
