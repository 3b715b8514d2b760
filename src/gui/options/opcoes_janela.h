#pragma once
// "Configurar": the settings the user may change, on five pages (general information,
// backup copies, network connection, default folders, proxy).
#include "storage/opcoes.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;

namespace kemst {

class TDMKEMST;

class TfrmOpcoes : public QDialog {
    Q_OBJECT
public:
    explicit TfrmOpcoes(TDMKEMST *dm, QWidget *pai = nullptr);
    ~TfrmOpcoes() override;

    // The dialog asked to close the program and the user said yes.
    bool fecharPrograma() const { return fecharPrograma_; }
    bool conexaoAlterada() const { return conexaoAlterada_; }
    const QString &conexaoInicial() const { return conexaoInicial_; }

    QListWidget *entradas() const { return entradas_; }
    QStackedWidget *paginas() const { return paginas_; }
    QLabel *tituloPagina() const { return titulo_; }
    QRadioButton *tipo(const QString &t) const; // "Local", "Remota", "Terminal"
    QLineEdit *servidor() const { return servidor_; }
    QLineEdit *caminho() const { return caminho_; }
    QLineEdit *senhaBanco() const { return senhaBanco_; } // masked; empty = the installation default
    QGroupBox *quadroRemoto() const { return remoto_; }
    QPushButton *botaoTestar() const { return testar_; }
    QRadioButton *copiaSim() const { return copiaSim_; }
    QRadioButton *copiaNao() const { return copiaNao_; }
    QSpinBox *quantidade() const { return quantidade_; }
    QLineEdit *caminhoCP() const { return caminhoCP_; }
    QLineEdit *caminhoCS() const { return caminhoCS_; }
    QLineEdit *caminhoGA() const { return caminhoGA_; }
    QLineEdit *caminhoRA() const { return caminhoRA_; }
    QPushButton *botaoPasta(const QString &nome) const; // "CP", "CS", "GA", "RA", "Banco"
    QCheckBox *proxy() const { return proxy_; }
    QLineEdit *proxyServidor() const { return proxyServidor_; }
    QLineEdit *proxyPorta() const { return proxyPorta_; }
    QRadioButton *autenticacaoSim() const { return autSim_; }
    QRadioButton *autenticacaoNao() const { return autNao_; }
    QLineEdit *proxyUsuario() const { return usuario_; }
    QLineEdit *proxySenha() const { return senha_; }
    QPushButton *botaoOK() const { return ok_; }
    QPushButton *botaoCancelar() const { return cancelar_; }

    void abrirPagina(int k);

protected:
    bool eventFilter(QObject *obj, QEvent *ev) override;
    void keyPressEvent(QKeyEvent *ev) override;

private:
    QWidget *paginaGeral();
    QWidget *paginaCopia();
    QWidget *paginaRede();
    QWidget *paginaArquivos();
    QWidget *paginaProxy();
    QLineEdit *campoPasta(QWidget *pai, const QString &nome, const QString &textoDialogo);
    void carregar();
    void escolherTipo(const QString &tipo, bool doUsuario);
    void habilitarProxy();
    void testarConexao();
    void confirmar();
    QString tipoEscolhido() const;

    TDMKEMST *dm_;
    QString conexaoInicial_;
    bool conexaoAlterada_ = false;
    bool fecharPrograma_ = false;
    bool carregando_ = false;

    QListWidget *entradas_;
    QLabel *titulo_;
    QStackedWidget *paginas_;
    QLabel *geralTipo_ = nullptr, *geralServidorRotulo_ = nullptr;
    QLineEdit *geralServidor_ = nullptr, *geralCaminho_ = nullptr;
    QRadioButton *local_ = nullptr, *remota_ = nullptr, *terminal_ = nullptr;
    QGroupBox *remoto_ = nullptr;
    QLineEdit *servidor_ = nullptr, *caminho_ = nullptr, *senhaBanco_ = nullptr;
    QString senhaBancoInicial_;
    QPushButton *testar_ = nullptr;
    QRadioButton *copiaSim_ = nullptr, *copiaNao_ = nullptr;
    QSpinBox *quantidade_ = nullptr;
    QLineEdit *caminhoCP_ = nullptr, *caminhoCS_ = nullptr, *caminhoGA_ = nullptr, *caminhoRA_ = nullptr;
    QCheckBox *proxy_ = nullptr;
    QLineEdit *proxyServidor_ = nullptr, *proxyPorta_ = nullptr, *usuario_ = nullptr, *senha_ = nullptr;
    QRadioButton *autSim_ = nullptr, *autNao_ = nullptr;
    QGroupBox *quadroServidorProxy_ = nullptr, *quadroAutenticacao_ = nullptr;
    QPushButton *ok_, *cancelar_;
};

// "Opções" of the main window: the dialog, and the program's closing when asked.
void abrirOpcoes(TDMKEMST *dm, QWidget *principal);

} // namespace kemst
