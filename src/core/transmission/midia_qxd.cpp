/*
 * Loads the media library on the first request and keeps the resolved entry point for later
 * requests. Each request is turned into the fifteen 8-bit arguments of that entry point. A failed
 * load is undone, so the next request tries again.
 */
#include "transmission/midia_qxd.h"

#include "storage/texto1252.h"

#include <QFile>
#include <QLibrary>

namespace kemst {

namespace {

#if defined(_WIN32)
// The entry point uses the stdcall convention on Windows; elsewhere the macro adds nothing.
#define KEMST_STDCALL __stdcall
#else
#define KEMST_STDCALL
#endif
using FuncaoMidia = int(KEMST_STDCALL *)(const char *, const char *, const char *, const char *, const char *, const char *,
                                         const char *, const char *, const char *, const char *, const char *, const char *,
                                         const char *, const char *, char *);

} // namespace

BibliotecaMidia::BibliotecaMidia(const QString &arquivo) : lib_(std::make_unique<QLibrary>(arquivo)) {}

BibliotecaMidia::~BibliotecaMidia() { lib_->unload(); }

ResultadoMidia BibliotecaMidia::gerar(const PedidoMidia &p)
{
    ResultadoMidia r;
    if (!funcao_) {
        if (lib_->load())
            funcao_ = lib_->resolve("GerarMidiaQxdEx");
        // Unloading here, with funcao_ still null, lets the next call load and resolve again.
        if (!funcao_) {
            lib_->unload();
            r.situacao = ResultadoMidia::Situacao::SemBiblioteca;
            return r;
        }
    }
    const auto funcao = reinterpret_cast<FuncaoMidia>(funcao_);
    // The suffix is appended to the declaration text's path inside the same argument.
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
    // The key bytes are overwritten as soon as the call returns, so this buffer does not keep
    // them.
    chave.fill('\0');
    // Only the answer 1 counts as refusal; every other answer is reported as Gerada.
    if (res == 1) {
        // Terminated at its last byte in case the library fills all 256 bytes.
        erro[255] = '\0';
        r.situacao = ResultadoMidia::Situacao::Recusada;
        r.erro = deWin1252(QByteArray(erro));
        return r;
    }
    r.situacao = ResultadoMidia::Situacao::Gerada;
    return r;
}

} // namespace kemst
