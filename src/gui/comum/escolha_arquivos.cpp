#include "gui/comum/escolha_arquivos.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>

namespace kemst {

namespace {

std::function<QString(const PedidoArquivo &)> &escolhedor()
{
    static std::function<QString(const PedidoArquivo &)> f;
    return f;
}

QHash<QString, QString> &pastasLembradas()
{
    static QHash<QString, QString> h;
    return h;
}

} // namespace

QString comPastaLembrada(const QString &chave, const QString &inicial)
{
    const auto it = pastasLembradas().constFind(chave);
    if (it == pastasLembradas().constEnd() || !QFileInfo(*it).isDir())
        return inicial;
    const QString nome = QFileInfo(inicial).isDir() ? QString() : QFileInfo(inicial).fileName();
    return nome.isEmpty() ? *it : QDir(*it).filePath(nome);
}

void lembrarPasta(const QString &chave, const QString &arquivoEscolhido)
{
    if (!arquivoEscolhido.isEmpty())
        pastasLembradas().insert(chave, QFileInfo(arquivoEscolhido).absolutePath());
}

QString escolherNoDialogo(QWidget *pai, const PedidoArquivo &p);

void definirEscolhedorArquivo(std::function<QString(const PedidoArquivo &)> f) { escolhedor() = std::move(f); }

QString escolherArquivo(QWidget *pai, const PedidoArquivo &pedido)
{
    // a save dialog opens where the user saved last time
    PedidoArquivo p = pedido;
    if (p.tipo == PedidoArquivo::Salvar)
        p.inicial = comPastaLembrada(p.titulo, p.inicial);
    const QString escolhido = escolherNoDialogo(pai, p);
    if (p.tipo == PedidoArquivo::Salvar)
        lembrarPasta(p.titulo, escolhido);
    return escolhido;
}

QString escolherNoDialogo(QWidget *pai, const PedidoArquivo &p)
{
    if (escolhedor())
        return escolhedor()(p);
    QFileDialog d(pai, p.titulo, p.inicial);
    // Qt's own dialog, so that it speaks Portuguese like the rest of the program
    d.setOption(QFileDialog::DontUseNativeDialog);
    switch (p.tipo) {
    case PedidoArquivo::Abrir:
        d.setAcceptMode(QFileDialog::AcceptOpen);
        d.setFileMode(QFileDialog::ExistingFile);
        break;
    case PedidoArquivo::Salvar:
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setFileMode(QFileDialog::AnyFile);
        d.setOption(QFileDialog::DontConfirmOverwrite, !p.confirmarSobrescrita);
        break;
    case PedidoArquivo::Pasta:
        d.setAcceptMode(QFileDialog::AcceptOpen);
        d.setFileMode(QFileDialog::Directory);
        d.setOption(QFileDialog::ShowDirsOnly);
        break;
    }
    if (!p.filtro.isEmpty())
        d.setNameFilter(p.filtro);
    if (!p.sufixo.isEmpty())
        d.setDefaultSuffix(p.sufixo);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return {};
    return d.selectedFiles().constFirst();
}

} // namespace kemst
