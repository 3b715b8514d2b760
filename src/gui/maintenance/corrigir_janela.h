#pragma once
// "Corrigir": checks the database file and repairs it when it is damaged or when the
// user asks for it.
#include "gui/comum/dialogo_trabalho.h"

class QListWidget;
class QPushButton;
class QTabWidget;

namespace kemst {

class ProgressoJanela;
class TDMKEMST;

class TfrmCorrigir : public DialogoTrabalho {
    Q_OBJECT
public:
    explicit TfrmCorrigir(TDMKEMST &dm, QWidget *pai = nullptr);
    ~TfrmCorrigir() override;

    QPushButton *botaoCorrigir() const { return corrigir_; }
    QPushButton *botaoFechar() const { return fechar_; }
    QListWidget *lista() const { return lista_; }

private:
    void executar();

    TDMKEMST &dm_;
    QTabWidget *paginas_;
    QListWidget *lista_;
    QPushButton *corrigir_, *fechar_;
    ProgressoJanela *progresso_;
};

void abrirCorrecao(TDMKEMST &dm, QWidget *pai);

} // namespace kemst
