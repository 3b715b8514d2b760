#pragma once
// TfrmImpCad: the take-over of version-2 data. The user picks the folder of the old
// tables (found at opening through KemSTv2.ini), the steps and the overwrite option,
// and follows the run on a status text and a progress bar.
#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace kemst {

class TDMKEMST;

class TfrmImpCad : public QDialog {
    Q_OBJECT
public:
    // Locates the version-2 data; its warnings are shown here.
    explicit TfrmImpCad(TDMKEMST &dm, QWidget *pai = nullptr);

    QLineEdit *caminho() const { return edtCaminho_; }
    QToolButton *escolher() const { return btnEscolher_; }
    QCheckBox *declarantes() const { return ckbxDeclarantes_; }
    QCheckBox *contribuintes() const { return ckbxContribuintes_; }
    QCheckBox *kemst() const { return ckbxKemst_; }
    QCheckBox *sobrepor() const { return ckbxSobrepor_; }
    QLabel *status() const { return lblStatus_; }
    QProgressBar *barra() const { return barra_; }
    QPushButton *importar() const { return bbtnImportar_; }
    QPushButton *fechar() const { return bbtnFechar_; }

private:
    void escolherPasta();
    void bbtnImportarClick();
    // A choice changed after a run: the next run may start.
    void prepararNovaExecucao();

    TDMKEMST &dm_;
    QString pastaInicial_;
    QLineEdit *edtCaminho_;
    QToolButton *btnEscolher_;
    QCheckBox *ckbxDeclarantes_, *ckbxContribuintes_, *ckbxKemst_, *ckbxSobrepor_;
    QLabel *lblStatus_;
    QProgressBar *barra_;
    QPushButton *bbtnImportar_, *bbtnFechar_;
};

// The main window's command "Importar &Dados da KEM-ST v2": the dialog, modal.
void abrirImportacaoV2(TDMKEMST &dm, QWidget *principal);

} // namespace kemst
