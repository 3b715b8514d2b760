#include "gui/app/regional.h"

#include "storage/configuracoes.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace kemst {

QString mensagemRegional(const QLocale &local)
{
    const QString data = local.dateFormat(QLocale::ShortFormat).trimmed();
    const QString moeda = local.currencySymbol().trimmed();
    const QString decimal = local.decimalPoint().trimmed();
    const bool dataOk = data == u"dd/MM/yyyy" || data == u"dd/MM/yy";
    const bool moedaOk = moeda == u"R$";
    const bool decimalOk = decimal == u",";
    if (dataOk && moedaOk && decimalOk)
        return {};
    const QString cr = QStringLiteral("\r");
    QString m = QStringLiteral("As Configurações/Opções Regionais são diferentes das esperadas nos seguintes atributos:     \r");
    if (!dataOk)
        m += cr + QStringLiteral("- Data: ") + cr + QStringLiteral("  Formato  atual: ") + local.dateFormat(QLocale::ShortFormat)
             + cr + QStringLiteral("   Formato esperado: dd/MM/yyyy  ou  dd/MM/yy") + cr;
    if (!moedaOk)
        m += cr + QStringLiteral("- Moeda: ") + cr + QStringLiteral("  Formato  atual: ") + local.currencySymbol() + cr
             + QStringLiteral("   Formato esperado: R$") + cr;
    if (!decimalOk)
        m += cr + QStringLiteral("- Separador de Decimais: ") + cr + QStringLiteral("   Formato  atual: ") + local.decimalPoint()
             + cr + QStringLiteral("   Formato esperado: ,") + cr;
    m += cr + QStringLiteral("Para usar o sistema, estas configurações devem ser corrigidas. ") + cr
         + QStringLiteral("Corrigir configurações automaticamente?") + cr;
    return m;
}

void aplicarRegionalGravado()
{
    if (LerConfigVazio(QStringLiteral("Sistema"), QStringLiteral("Regional")) == u"pt_BR")
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
}

void corrigirRegional()
{
    CriarConfig(QStringLiteral("Sistema"), QStringLiteral("Regional"), QStringLiteral("pt_BR"));
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // every open window reloads its formats
    for (QWidget *w : QApplication::allWidgets()) {
        QEvent e(QEvent::LocaleChange);
        QApplication::sendEvent(w, &e);
    }
}

} // namespace kemst
