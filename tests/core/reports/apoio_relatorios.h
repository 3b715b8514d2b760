#pragma once
// Reading our report files back with independent readers: poppler for PDF, and the
// distribution's Python readers (xlrd, csv, html.parser) and tools (unrtf, wmf2svg).
#include "reports/pagina_relatorio.h"

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-page.h>

namespace kemst::teste {

// Text of each page of a PDF, in the order it was drawn, blanks collapsed.
inline QStringList textoPdf(const QString &arquivo)
{
    QStringList paginas;
    std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(arquivo.toStdString()));
    if (!doc)
        return paginas;
    for (int i = 0; i < doc->pages(); ++i) {
        std::unique_ptr<poppler::page> p(doc->create_page(i));
        const auto bytes = p->text(poppler::rectf(), poppler::page::raw_order_layout).to_utf8();
        QString t = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
        paginas << t.simplified();
    }
    return paginas;
}

// Whether the fragments occur in the text in this order (each after the previous one).
inline ::testing::AssertionResult naOrdem(const QString &texto, const QStringList &fragmentos)
{
    qsizetype pos = 0;
    for (const QString &f : fragmentos) {
        const qsizetype achou = texto.indexOf(f, pos);
        if (achou < 0)
            return ::testing::AssertionFailure() << "\"" << f.toStdString() << "\" not found after position " << pos
                                                 << " in: " << texto.toStdString();
        pos = achou + f.size();
    }
    return ::testing::AssertionSuccess();
}

// Runs a program and returns its standard output followed by its standard error.
inline QByteArray rodarBytes(const QString &programa, const QStringList &args, int *codigo = nullptr)
{
    QProcess p;
    p.start(programa, args);
    p.waitForFinished(30000);
    if (codigo)
        *codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return p.readAllStandardOutput() + p.readAllStandardError();
}
inline QString rodar(const QString &programa, const QStringList &args, int *codigo = nullptr)
{
    return QString::fromUtf8(rodarBytes(programa, args, codigo));
}

} // namespace kemst::teste
