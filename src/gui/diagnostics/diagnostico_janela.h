#pragma once
// TfrmDiag: the system diagnostics wizard (pages "Início", "Diagnóstico", "Relatório",
// "Conclusão"), over the core's examinations and report.
#include "diagnostics/diagnostico.h"

#include <QDialog>
#include <QPoint>
#include <functional>
#include <memory>

class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace kemst {

class TDMKEMST;

// The machine's answers with what only the windows know: the screen, the printers and
// the visible windows.
class SistemaJanelas : public diag::SistemaDiagnostico {
public:
    diag::InfoMaquina maquina() override;
    QStringList janelas() override;
};

class TfrmDiag : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDiag(TDMKEMST *dm, QWidget *pai = nullptr, diag::SistemaDiagnostico *sistema = nullptr);
    ~TfrmDiag() override;

    enum Pagina { Inicio, PaginaDiagnostico, Relatorio, Conclusao };
    int pagina() const;
    void irPara(int pagina);

    // The examination run ("Executar").
    void executar();
    bool executando() const { return executando_; }

    // ---- for the tests and the hooks
    QPushButton *botaoAnterior() const { return anterior_; }
    QPushButton *botaoProximo() const { return proximo_; }
    QPushButton *botaoExecutar() const { return executar_; }
    QPushButton *botaoParar() const { return parar_; }
    QPushButton *botaoAbrir() const { return abrir_; }
    QPushButton *botaoSalvar() const { return salvar_; }
    QToolButton *botaoFechar() const { return fechar_; }
    QListWidget *passos() const { return passos_; }
    QLabel *textoStatus() const { return status_; }
    QLabel *linkDiagnostico() const { return linkDiag_; }
    QLabel *linkRelatorio() const { return linkRel_; }
    QLabel *semErros() const { return semErros_; }
    // Icon state of an examination's line: "", "andamento", "ok", "alerta", "erro".
    QString iconeExame(int exame) const;
    QLabel *linhaExame(int exame) const { return linhas_[exame]; }
    // Advice groups: the header button of each (hidden unless shown) and its body.
    QToolButton *grupo(int g) const { return grupos_[g]; }
    QWidget *corpoGrupo(int g) const { return corpos_[g]; }
    // Advice titles shown in a group, in order.
    QStringList conselhosDoGrupo(int g) const;
    const diag::Diagnostico *diagnostico() const { return diag_.get(); }

    // Called before each examination (tests press "Parar" here).
    std::function<void(int exame)> aoIniciarExame;

protected:
    void closeEvent(QCloseEvent *ev) override;
    void reject() override;
    bool eventFilter(QObject *obj, QEvent *ev) override;

private:
    QWidget *criarInicio();
    QWidget *criarDiagnostico();
    QWidget *criarRelatorio();
    QWidget *criarConclusao();
    void atualizarNavegacao();
    void definirIcone(int exame, const QString &estado);
    void construirConclusao();
    void esconderConclusao();
    void abrirGrupo(int g);
    void abrirNoEditor();
    void salvarEmArquivo();

    TDMKEMST *dm_;
    std::unique_ptr<SistemaJanelas> sistemaProprio_;
    diag::SistemaDiagnostico *sistema_;
    std::unique_ptr<diag::Diagnostico> diag_;
    bool executando_ = false;
    bool fecharAoTerminar_ = false;
    QPoint arrasto_;
    QWidget *faixa_ = nullptr;
    QToolButton *fechar_ = nullptr;
    QListWidget *passos_ = nullptr;
    QStackedWidget *paginas_ = nullptr;
    QPushButton *anterior_ = nullptr, *proximo_ = nullptr, *executar_ = nullptr, *parar_ = nullptr;
    QLabel *icones_[diag::NumeroExames] = {};
    QLabel *linhas_[diag::NumeroExames] = {};
    QString estados_[diag::NumeroExames];
    QLabel *status_ = nullptr, *linkDiag_ = nullptr;
    QLabel *linkRel_ = nullptr, *tituloRel_ = nullptr;
    QPushButton *abrir_ = nullptr, *salvar_ = nullptr;
    QToolButton *grupos_[diag::NumeroExames] = {};
    QWidget *corpos_[diag::NumeroExames] = {};
    QVBoxLayout *layoutCorpos_[diag::NumeroExames] = {};
    QLabel *semErros_ = nullptr;
};

// "Diagnóstico do Sistema": the wizard, modal over the dialog in front (or over principal).
void abrirDiagnostico(TDMKEMST *dm, QWidget *principal);

} // namespace kemst
