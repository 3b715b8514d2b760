/*
 * Builds the report header band and small formatting helpers shared by the reports.
 * bandaAutoridade places every item at fixed point offsets from the left margin: the emblem at the
 * left, the name lines beside it, the date, time and page labels at the right end of the useful
 * width, then the centred title and a rule under it. The page-number item gets no text, only the
 * numeroPagina flag. The amount width helper measures a formatted extreme value so that amount
 * columns fit any value a field can hold.
 */
#include "reports/cabecalho_relatorio.h"

#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace kemst {

namespace {

// Our emblem: a shield outline in a double circle with a five-pointed star, drawn
// with lines so it stays sharp at every zoom and in every file type.
void emblema(Banda &b, double x, double y, double d)
{
    // Two concentric circles: the outer one of diameter d with the heavier line, the inner one
    // inset 3 points on each side.
    ItemPagina c;
    c.tipo = ItemPagina::Elipse;
    c.area = QRectF(x, y, d, d);
    c.espessura = 1.2;
    b.itens.push_back(c);
    c.area = QRectF(x + 3, y + 3, d - 6, d - 6);
    c.espessura = 0.5;
    b.itens.push_back(c);
    const QPointF centro(x + d / 2, y + d / 2);
    // The star's points stay 8 points inside the outer circle; for d = 42 the radius is 13.
    const double r = d / 2 - 8;
    QVector<QPointF> pontos;
    for (int k = 0; k < 5; ++k) {
        // Stepping 4π/5 (144°) per point from the top visits every second vertex of a pentagon, so
        // joining consecutive points with (k + 1) % 5 draws a five-pointed star rather than a
        // pentagon.
        const double a = -M_PI / 2 + k * 4 * M_PI / 5;
        pontos << centro + QPointF(r * std::cos(a), r * std::sin(a));
    }
    for (int k = 0; k < 5; ++k)
        b.linha(pontos[k].x(), pontos[k].y(), pontos[(k + 1) % 5].x(), pontos[(k + 1) % 5].y(), 0.8);
}

} // namespace

Banda bandaAutoridade(const QString &titulo, const QDateTime &impressao)
{
    Banda b;
    const double x0 = MargensRelatorio.left();
    emblema(b, x0, 0, 42);
    const FonteItem nome{9, true}, normal{8, false}, rotulo{8, true};
    // Lines are 13 points apart from y = 2, the first in 9-point bold; the third ends at 2 + 2·13
    // + 12 = 40, within the 42-point emblem.
    for (int i = 0; i < LinhasAutoridade.size(); ++i)
        b.texto(x0 + 50, 2 + i * 13, 330, 12, LinhasAutoridade[i], i == 0 ? nome : normal);
    // A 45-point label plus an 85-point value is 130, so this block ends exactly at the right edge
    // of the useful width.
    const double xr = x0 + LarguraUtil - 130;
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    b.texto(xr, 2, 45, 12, QStringLiteral("Data:"), rotulo);
    b.texto(xr + 45, 2, 85, 12, br.toString(impressao.date(), QStringLiteral("dd/MM/yyyy")), normal);
    b.texto(xr, 15, 45, 12, QStringLiteral("Hora:"), rotulo);
    b.texto(xr + 45, 15, 85, 12, impressao.time().toString(QStringLiteral("HH:mm:ss")), normal);
    b.texto(xr, 28, 45, 12, QStringLiteral("Página:"), rotulo);
    b.texto(xr + 45, 28, 85, 12, QString(), normal).numeroPagina = true;
    b.texto(x0, 48, LarguraUtil, 20, titulo, FonteItem{13, true}, Qt::AlignHCenter | Qt::AlignVCenter);
    b.linha(x0, 71, x0 + LarguraUtil, 71, 1.0);
    // 76 leaves 5 points below the rule drawn at 71.
    b.altura = 76;
    return b;
}

QImage imagemRodape()
{
    QImage img(240, 40, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Six 30×24 rectangles 36 points apart from x = 20; the last ends at 20 + 5·36 + 30 = 230,
    // inside the 240-wide picture. Each step raises all three colour components.
    for (int i = 0; i < 6; ++i) {
        p.setBrush(QColor(0x1F + i * 20, 0x4E + i * 15, 0x79 + i * 10));
        p.setPen(Qt::NoPen);
        p.drawRect(20 + i * 36, 8, 30, 24);
    }
    return img;
}

QString valorRelatorio(const Dinheiro &v) { return v.formatado(); }

QString dataRelatorio(const QString &ddmmaaaa)
{
    const QString d = ddmmaaaa.trimmed();
    // Any text that is not exactly 8 characters after trimming comes back trimmed as it is, so
    // empty stays empty; the characters are not checked to be digits.
    if (d.size() != 8)
        return d;
    return d.left(2) + u'/' + d.mid(2, 2) + u'/' + d.mid(4);
}

// Only "S" after trimming means yes; a lowercase "s" or an empty flag gives "Não".
QString simNao(const QString &flag) { return flag.trimmed() == QStringLiteral("S") ? QStringLiteral("Sim") : QStringLiteral("Não"); }

double larguraValorRelatorio()
{
    // Negative so that the sign is measured; 999999999999999 cents is 13 integer digits and 2
    // decimals. Two points are added as room.
    return larguraTexto(valorRelatorio(-Dinheiro::deCentavos(999999999999999LL)), FonteItem{8, false}) + 2;
}

} // namespace kemst
