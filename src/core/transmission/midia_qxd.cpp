#include "transmission/midia_qxd.h"

#include "storage/texto1252.h"

#include <QFile>
#include <QLibrary>

namespace kemst {

namespace {

#if defined(_WIN32)
#define KEMST_STDCALL __stdcall
#else
#define KEMST_STDCALL
#endif
using FuncaoMidia = int(KEMST_STDCALL *)(const char *, const char *, const char *, const char *, const char *, const char *,
                                         const char *, const char *, const char *, const char *, const char *, const char *,
                                         const char *, const char *, char *);

// Releases the library however the call ends.
class Biblioteca {
public:
    explicit Biblioteca(const QString &arquivo) : lib_(arquivo) {}
    ~Biblioteca() { lib_.unload(); }
    Biblioteca(const Biblioteca &) = delete;
    Biblioteca &operator=(const Biblioteca &) = delete;
    FuncaoMidia funcao() { return lib_.load() ? reinterpret_cast<FuncaoMidia>(lib_.resolve("GerarMidiaQxdEx")) : nullptr; }

private:
    QLibrary lib_;
};

} // namespace

ResultadoMidia gerarMidia(const QString &biblioteca, const PedidoMidia &p)
{
    ResultadoMidia r;
    Biblioteca lib(biblioteca);
    const FuncaoMidia funcao = lib.funcao();
    if (!funcao) {
        r.situacao = ResultadoMidia::Situacao::SemBiblioteca;
        return r;
    }
    const QByteArray texto = QFile::encodeName(p.arquivoTexto) + ",txt,1";
    const QByteArray midia = QFile::encodeName(p.arquivoMidia);
    const QByteArray comprovante = QFile::encodeName(p.arquivoComprovante);
    const QByteArray acesso = paraWin1252(p.acesso);
    const QByteArray maior = QByteArray::number(p.versao[0]), menor = QByteArray::number(p.versao[1]),
                     release = QByteArray::number(p.versao[2]);
    const QByteArray uf = paraWin1252(p.uf), periodo = paraWin1252(p.periodo);
    QByteArray chave = paraWin1252(p.chave);
    char erro[256] = {};
    const int res = funcao(texto.constData(), midia.constData(), comprovante.constData(), "CL_PADRAO", "KEMST03", "KEM-ST v3",
                           acesso.constData(), "01", maior.constData(), menor.constData(), release.constData(),
                           uf.constData(), periodo.constData(), chave.constData(), erro);
    chave.fill('\0');
    if (res == 1) {
        erro[255] = '\0';
        r.situacao = ResultadoMidia::Situacao::Recusada;
        r.erro = deWin1252(QByteArray(erro));
        return r;
    }
    r.situacao = ResultadoMidia::Situacao::Gerada;
    return r;
}

} // namespace kemst
