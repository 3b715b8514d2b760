#pragma once
// TfrmQuestM3: the database-problem dialog shown when the first connection fails. It
// explains the cause found (by StatusBanco) and offers the automatic correction, the
// diagnostics, the main window with reduced commands, or the end of the program.
#include <QDialog>
#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

namespace kemst {

class JanelaPrincipalBase;
class TDMKEMST;

class TfrmQuestM3 : public QDialog {
    Q_OBJECT
public:
    TfrmQuestM3(int status, TDMKEMST *dm, JanelaPrincipalBase *principal, QWidget *pai = nullptr);

    QPushButton *botaoCorrigir() const { return corrigir_; }
    QPushButton *botaoDiagnostico() const { return diagnostico_; }
    QPushButton *botaoTelaPrincipal() const { return principal_; }
    QPushButton *botaoEncerrar() const { return encerrar_; }
    QPushButton *botaoResultado() const { return resultado_; }
    QLabel *textoProgresso() const { return textoProgresso_; }
    QListWidget *progresso() const { return lista_; }
    QStringList linhasTexto() const;

    // The automatic correction ("Corrigir Automaticamente").
    void corrigir();

protected:
    void done(int r) override;

private:
    void encerrarAplicativo();
    void botaoResultadoClicado();

    int status_;
    TDMKEMST *dm_;
    JanelaPrincipalBase *main_;
    bool encerrando_ = false;
    QList<QLabel *> linhas_;
    QPushButton *corrigir_, *diagnostico_, *principal_, *encerrar_, *resultado_;
    QLabel *textoProgresso_;
    QListWidget *lista_;
};

// The dialog for the status of the failed first connection, modal over the main window.
void mostrarProblemaBanco(JanelaPrincipalBase &principal, int status, TDMKEMST *dm);

} // namespace kemst
