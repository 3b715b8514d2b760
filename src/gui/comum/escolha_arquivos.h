#pragma once
// File and folder choosers of the windows. Every window asks through here, so a test
// can answer in advance instead of a dialog opening.
#include <QString>
#include <functional>

class QWidget;

namespace kemst {

struct PedidoArquivo {
    enum Tipo { Abrir, Salvar, Pasta };
    Tipo tipo = Abrir;
    QString titulo;
    QString inicial;          // folder or file the dialog starts at
    QString filtro;           // Qt form: "Texto (*.txt);;Todos (*)"
    QString sufixo;           // default suffix, without the dot
    bool confirmarSobrescrita = false;
};

// The path chosen, or an empty text when the user gave up.
QString escolherArquivo(QWidget *pai, const PedidoArquivo &pedido);
// The folder last used by the save dialog named chave in this session, with the file name
// of inicial; inicial itself when that dialog has not been used yet.
QString comPastaLembrada(const QString &chave, const QString &inicial);
void lembrarPasta(const QString &chave, const QString &arquivoEscolhido);
// A test's answers: called instead of the dialog.
void definirEscolhedorArquivo(std::function<QString(const PedidoArquivo &)> f);

} // namespace kemst
