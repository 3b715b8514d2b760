#pragma once
// Where the windows of later subsystems plug into the main window. Each hook is set
// once at start (from the subsystem's own file); a command without its hook shows that
// it is still under construction.
#include "gui/comum/navegador_lista.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>

namespace kemst {

class TDMKEMST;
class TfrmMain;

struct GanchosPrincipal {
    // The declaration list (TfrmKemKemI1); without it an empty list stands in.
    std::function<TfrmBaseForm *(TDMKEMST &, TfrmMain &)> criarListaDeclaracoes;
    // The new-declaration dialog, modal.
    std::function<void(TfrmMain &)> novaDeclaracao;
    // Register reports (taxpayers or declarers), with preview or printed.
    std::function<void(TfrmMain &, TfrmBaseForm::Tipo, bool previa)> relatorioCadastro;
    // The database-problem dialog for the current StatusBanco; without it the status
    // texts are shown in a message box.
    std::function<void(TfrmMain &, int status)> problemaBanco;
    // The copy made when the program closes.
    std::function<void(TfrmMain &)> copiaAoSair;
    // The inconsistency store, created at the end of start-up and kept to the end.
    std::function<std::shared_ptr<void>()> criarInconsistencias;
    // Updater start (IniciarAtualizador); without it pRenovo is started when present.
    std::function<void()> iniciarAtualizador;
    // Dialogs of the menus by name: "importarProprio", "importarV2", "gerarArquivo",
    // "exportarGuias", "copiaSeguranca", "restaurarCopia", "corrigirBanco",
    // "diagnostico", "opcoes".
    std::map<QString, std::function<void(TfrmMain &)>> comandos;
};

GanchosPrincipal &ganchosPrincipal();

} // namespace kemst
