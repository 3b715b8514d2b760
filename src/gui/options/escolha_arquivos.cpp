#include "escolha_arquivos.h"

#include <QFileDialog>

namespace kemst {

namespace {

std::function<QString(const PedidoArquivo &)> &escolhedor()
{
    static std::function<QString(const PedidoArquivo &)> f;
    return f;
}

} // namespace

void definirEscolhedorArquivo(std::function<QString(const PedidoArquivo &)> f) { escolhedor() = std::move(f); }

QString escolherArquivo(QWidget *pai, const PedidoArquivo &p)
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
