#include "interacao_gui.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace kemst {

namespace {

QMessageBox::Icon icone(Icone i)
{
    switch (i) {
    case Icone::Aviso: return QMessageBox::Warning;
    case Icone::Erro: return QMessageBox::Critical;
    case Icone::Informacao: return QMessageBox::Information;
    case Icone::Pergunta: return QMessageBox::Question;
    case Icone::Nenhum: break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

QString textoParaTela(const QString &texto)
{
    QString t = texto;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    return t;
}

void InteracaoGui::mensagem(const QString &titulo, const QString &texto, Icone i)
{
    QMessageBox box(icone(i), titulo.isEmpty() ? QApplication::applicationName() : titulo, textoParaTela(texto),
                    QMessageBox::Ok, pai_ ? pai_ : QApplication::activeWindow());
    box.exec();
}

bool InteracaoGui::pergunta(const QString &titulo, const QString &texto, Icone i)
{
    QMessageBox box(icone(i), titulo, textoParaTela(texto), QMessageBox::Yes | QMessageBox::No,
                    pai_ ? pai_ : QApplication::activeWindow());
    box.button(QMessageBox::Yes)->setText(QStringLiteral("&Sim"));
    box.button(QMessageBox::No)->setText(QStringLiteral("&Não"));
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

} // namespace kemst
