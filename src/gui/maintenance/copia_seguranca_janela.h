#pragma once
// "Cópia de Segurança": one window, in copy mode (makes a backup archive) or in restore
// mode (replaces the database with an archive's content), with its progress list.
#include "gui/comum/dialogo_trabalho.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace kemst {

class Progresso;
class ProgressoJanela;
class TDMKEMST;

class TfrmCopiaSeguranca : public DialogoTrabalho {
    Q_OBJECT
public:
    enum class Modo { Copia, Restauracao };
    TfrmCopiaSeguranca(Modo modo, TDMKEMST &dm, QWidget *pai = nullptr);
    ~TfrmCopiaSeguranca() override;

    Modo modo() const { return modo_; }
    QLineEdit *arquivo() const { return arquivo_; }
    QPushButton *botaoEscolher() const { return escolher_; }
    QPushButton *botaoGerar() const { return gerar_; }
    QPushButton *botaoRestaurar() const { return restaurar_; }
    QPushButton *botaoFechar() const { return fechar_; }
    QListWidget *lista() const { return lista_; }
    QProgressBar *barra() const { return barra_; }
    // The progress list and bar as the core writes them (the copy on exit uses a hidden
    // window of this kind for its lines).
    Progresso &progresso();

private:
    void escolher();
    void executar();
    void mostrarProgresso();
    void atualizarBotoes();

    Modo modo_;
    TDMKEMST &dm_;
    QGroupBox *grupo_;
    QLabel *rotuloArquivo_;
    QLineEdit *arquivo_;
    QPushButton *escolher_, *gerar_, *restaurar_, *fechar_;
    QListWidget *lista_;
    QProgressBar *barra_;
    ProgressoJanela *progresso_;
    bool escolhidoNoDialogo_ = false;
};

void abrirCopiaSeguranca(TDMKEMST &dm, QWidget *pai);
void abrirRestauracao(TDMKEMST &dm, QWidget *pai);

} // namespace kemst
