#include "comum/identificadores.h"

#include "storage/auxiliares.h"

#include "storage/texto1252.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QRegularExpression>

#include <cstdint>
#include <mutex>

namespace kemst {

namespace {

const char kMensagemCarga[] = "Não foi possível carregar a DLL de validação das Inscrições Estaduais.";

bool ehDigito(QChar c) { return c >= u'0' && c <= u'9'; }

int valorDigito(QChar c) { return c.unicode() - u'0'; }

// The modulus 11 check digit of the federal numbers: 0 for remainder 0 or 1, else 11 - r.
int digitoModulo11(int soma)
{
    const int r = soma % 11;
    return r < 2 ? 0 : 11 - r;
}

} // namespace

QString semCaracteres(QString texto, const QString &retirar)
{
    for (QChar c : retirar)
        texto.remove(c);
    return texto;
}

namespace {

// --- the outside library ---------------------------------------------------------------

#if defined(Q_OS_WIN) && defined(Q_PROCESSOR_X86_32)
using ConsisteInscricao = int32_t(__stdcall *)(const char *, const char *);
#else
using ConsisteInscricao = int32_t (*)(const char *, const char *);
#endif

QString nomeArquivoBiblioteca()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("DllInscE32.dll");
#else
    return QStringLiteral("DllInscE32.so");
#endif
}

std::mutex g_carga;
ConsisteInscricao g_consiste = nullptr; // set once, then kept for the rest of the run
QLibrary *g_biblioteca = nullptr;        // the loaded checker, kept for the rest of the run

// The checker's entry point, loading the library on first use. A failed load is not
// remembered: the next call tries again (the user may have put the file back).
ConsisteInscricao funcaoConsiste()
{
    std::lock_guard trava(g_carga);
    if (g_consiste != nullptr)
        return g_consiste;
    auto *biblioteca = new QLibrary(QDir(pastaBibliotecaInscricao()).filePath(nomeArquivoBiblioteca()));
    if (biblioteca->load()) {
        auto f = reinterpret_cast<ConsisteInscricao>(biblioteca->resolve("ConsisteInscricaoEstadual"));
        if (f != nullptr) {
            g_consiste = f; // the QLibrary stays alive, and the library loaded, from here on
            g_biblioteca = biblioteca;
            return g_consiste;
        }
        biblioteca->unload();
    }
    delete biblioteca;
    throw ErroCargaInscricao();
}

} // namespace

ErroCargaInscricao::ErroCargaInscricao() : std::runtime_error(kMensagemCarga) {}

QString ErroCargaInscricao::mensagem() const { return QString::fromUtf8(what()); }

QString pastaBibliotecaInscricao()
{
    const QString variavel = qEnvironmentVariable("KEMST_PLUGINS");
    if (!variavel.isEmpty())
        return variavel;
    if (QCoreApplication::instance() != nullptr)
        return QCoreApplication::applicationDirPath();
    // No application object (a tool or a test without one): the running executable's folder.
    const QFileInfo executavel(QStringLiteral("/proc/self/exe"));
    if (executavel.exists())
        return executavel.canonicalPath();
    return QDir::currentPath();
}

bool ValidaCNPJ(const QString &cnpj)
{
    const QString n = semCaracteres(cnpj, QStringLiteral("./-"));
    if (n.size() != 14)
        return false;
    for (QChar c : n) {
        if (!ehDigito(c))
            return false;
    }
    static constexpr int pesos1[12] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    static constexpr int pesos2[12] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3};
    int soma1 = 0;
    int soma2 = 0;
    for (int i = 0; i < 12; ++i) {
        soma1 += valorDigito(n[i]) * pesos1[i];
        soma2 += valorDigito(n[i]) * pesos2[i];
    }
    const int dv1 = digitoModulo11(soma1);
    if (dv1 != valorDigito(n[12]))
        return false;
    return digitoModulo11(soma2 + 2 * dv1) == valorDigito(n[13]);
}

bool ValidaCPF(const QString &cpf)
{
    const QString n = semCaracteres(cpf, QStringLiteral(".-"));
    if (n.size() < 9)
        return false;
    QString calculado = n.left(9);
    for (QChar c : calculado) {
        if (!ehDigito(c))
            return false;
    }
    for (int tamanho = 9; tamanho <= 10; ++tamanho) {
        int soma = 0;
        for (int i = 0; i < tamanho; ++i)
            soma += (tamanho + 1 - i) * valorDigito(calculado[i]);
        calculado.append(QChar(char16_t(u'0' + digitoModulo11(soma))));
    }
    return n == calculado;
}

bool ValidaInscricaoEstadual(const QString &inscricao, const QString &sigla)
{
    const ConsisteInscricao consiste = funcaoConsiste();
    const QByteArray numero = paraWin1252(inscricao);
    const QByteArray uf = paraWin1252(sigla);
    return consiste(numero.constData(), uf.constData()) == 0;
}

bool ValidaEmail(const QString &email)
{
    // Read with Perl's rules: inside a class "[" is an ordinary character, and the "]" that
    // follows the first class is a literal one repeated by "*".
    static const QRegularExpression padrao(QRegularExpression::anchoredPattern(QStringLiteral(
        R"(^[a-zA-Z]+[\.\_\-[a-zA-Z0-9]+]*[a-zA-Z0-9]@[a-zA-Z0-9]+\-?[a-zA-Z0-9]{1,63}\.?[a-zA-Z0-9]{0,6}\.?[a-zA-Z0-9]{0,6}\.[a-zA-Z]{0,6}[^.]$)")));
    return padrao.match(email).hasMatch();
}

bool ValidaData(QString &data)
{
    const QString texto = data.trimmed();
    const QString dia = PreencherZeros(texto.mid(0, 2), QStringLiteral("E"), 2);
    const QString mes = PreencherZeros(texto.mid(2, 2), QStringLiteral("E"), 2);
    const QString ano = PreencherZeros(texto.mid(4, 4), QStringLiteral("E"), 4);
    data = dia + mes + ano;

    bool ok1 = false, ok2 = false, ok3 = false;
    const int d = dia.toInt(&ok1);
    const int m = mes.toInt(&ok2);
    const int a = ano.toInt(&ok3);
    if (!ok1 || !ok2 || !ok3 || a < 1 || a > 9999)
        return false;
    return QDate::isValid(a, m, d);
}

} // namespace kemst
