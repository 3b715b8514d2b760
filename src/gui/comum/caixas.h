#pragma once
// Small services shared by the windows: digit-only boxes, read-only boxes, showing a
// dialog modally (tests answer it instead), the dialog currently in front (JanelaAtiva),
// the message panel of the main window's status bar, and the message boxes of the windows.
#include <QString>
#include <functional>

class QDialog;
class QLineEdit;
class QWidget;

namespace kemst {

class Interacao;

// The box keeps only digits of what is typed or pasted, up to maximo digits. With a
// format, the number is shown formatted while the box is not being typed in (the checks
// and the save ignore the punctuation).
enum class FormatoDigitos { Nenhum, CNPJ, CPF, CEP, Telefone };
void caixaDigitos(QLineEdit *caixa, int maximo, FormatoDigitos formato = FormatoDigitos::Nenhum);
// The digits shown in the format (a number of another length is shown as it is).
QString formatarDigitos(const QString &digitos, FormatoDigitos formato);

// A box that only shows a value: read-only, passed over by the tab key and painted in the
// window's colour. An amount (FormaLeitura::Valor) is right-aligned in a box 140 pixels wide.
enum class FormaLeitura { Texto, Valor };
QLineEdit *caixaLeitura(QWidget *pai, const QString &nome, FormaLeitura forma = FormaLeitura::Texto);

// Shows the dialog modally and returns its result; a test can put its own handler.
int exibirModal(QDialog &dialogo);
// Dialogs shown by exibirModal that are still open (nested ones count each).
int modaisAbertos();
// Called each time the last of those dialogs closes.
void definirAoFecharModais(std::function<void()> f);
void definirExibidorModal(std::function<int(QDialog &)> exibidor);

// The dialog open over the main window, or none.
QWidget *JanelaAtiva();
void definirJanelaAtiva(QWidget *janela);
// A dialog marked so disables the record buttons of the main window while open.
void marcarJanelaDeEdicao(QWidget *janela);
bool ehJanelaDeEdicao(const QWidget *janela);

// Text of the main window's first status panel.
void mensagemStatus(const QString &texto);
void definirMensagemStatus(std::function<void(const QString &)> f);

// Who shows the windows' messages (the process's default).
Interacao &interacaoJanelas();

} // namespace kemst
