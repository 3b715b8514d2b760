/*
 * Wraps the Firebird API for the program: Conexao attaches to a database, keeps one current
 * transaction and a cache of prepared statements keyed by their SQL text, and turns every engine
 * error into ErroBanco. Parameters are written into each statement's input buffer from column
 * metadata read once at preparation, and rows are read back from the output buffer either as Linha
 * values or in place through LinhaBruta. When a call finds the connection gone, abandonar drops
 * the attachment, transaction and statements without asking the server, and retomando reattaches
 * and repeats the call once if nothing written could be lost. A process-wide set of open
 * attachments lets cancelarOperacoes interrupt them from another thread, and a process-wide lock
 * wait, set by EsperaTravas, shapes each transaction started afterwards.
 */
#include "storage/firebird.h"

#include "storage/abertura_banco.h"
#include "storage/configuracoes.h"
#include "storage/espera_travas.h"
#include "storage/mensagens_banco.h"
#include "storage/pasta_travas.h"
#include "platform/sinais.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <firebird/Interface.h>

#include <iberror.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <unistd.h>

using namespace Firebird;

namespace kemst::banco {

namespace {

// Fetched on every use rather than stored; every status, builder and provider below comes from it.
IMaster *master() { return fb_get_master_interface(); }

// Renders the status's error vector as the engine's text message in a 2048-byte buffer, trimmed of
// surrounding whitespace.
QString formatar(const IStatus *status)
{
    char buf[2048];
    master()->getUtilInterface()->formatStatus(buf, sizeof buf, const_cast<IStatus *>(status));
    return QString::fromUtf8(buf).trimmed();
}

// The error vector starts with a tag/value pair. When the first tag is isc_arg_gds, its value is
// the gdscode that conflitoDeTravas and classificarFalha look at; otherwise 0 is returned.
int primeiroCodigo(const IStatus *status)
{
    const intptr_t *v = const_cast<IStatus *>(status)->getErrors();
    if (v && v[0] == 1 /* isc_arg_gds */)
        return int(v[1]);
    return 0;
}

// Runs f with a throwing status; turns Firebird's exception into ErroBanco.
template <typename F>
auto comStatus(const QString &operacao, F &&f)
{
    // A fresh status for each call. Libera disposes it on every exit, returning or throwing, so f
    // never has to clean it up.
    ThrowStatusWrapper status(master()->getStatus());
    struct Libera {
        ThrowStatusWrapper &s;
        ~Libera() { s.dispose(); }
    } libera{status};
    // The engine's FbException carries its status. Its formatted text and first code go into
    // ErroBanco, with operacao naming what was being done (often the SQL itself).
    try {
        return f(&status);
    } catch (const FbException &e) {
        throw ErroBanco(formatar(e.getStatus()), operacao, primeiroCodigo(e.getStatus()));
    }
}

// Text form of a value. Dinheiro gives its decimal form and doubles keep 17 significant digits,
// enough to read the same double back. Nulo, and any alternative not listed, gives an empty
// string.
QString textoDeValor(const Valor &v)
{
    if (auto s = std::get_if<QString>(&v))
        return *s;
    if (auto i = std::get_if<qint64>(&v))
        return QString::number(*i);
    if (auto d = std::get_if<Dinheiro>(&v))
        return d->paraDecimal();
    if (auto f = std::get_if<double>(&v))
        return QString::number(*f, 'g', 17);
    return {};
}

// 10^n by repeated multiplication: 4 gives 10000, and any n <= 0 gives 1.
qint64 potencia10(int n)
{
    qint64 r = 1;
    while (n-- > 0)
        r *= 10;
    return r;
}

// A value as an integer scaled by 10^-escala (escala <= 0, as Firebird keeps it).
qint64 escalado(const Valor &v, int escala, const QString &sql)
{
    // Firebird stores NUMERIC(p,s) as an integer with scale -s, so casas is the number of decimal
    // places. At scale -2, 12.34 is stored as 1234.
    const int casas = -escala;
    // Integers only gain zeros: 5 with two places becomes 500.
    if (auto i = std::get_if<qint64>(&v))
        return *i * potencia10(casas);
    if (auto d = std::get_if<Dinheiro>(&v)) {
        // Dinheiro's raw value already has four decimal places, so it passes through unchanged at
        // four places and gains zeros beyond four.
        if (casas == 4)
            return d->bruto();
        if (casas > 4)
            return d->bruto() * potencia10(casas - 4);
        // Fewer places round half away from zero. For raw 12345 (1.2345) at two places: div is
        // 100, q is 123, r is 45, and 90 < 100, so the result is 123. For raw -12350: q is -123, r
        // is -50, and 100 >= 100, so the result is -124.
        const qint64 div = potencia10(4 - casas);
        qint64 q = d->bruto() / div, r = d->bruto() % div;
        if (2 * (r < 0 ? -r : r) >= div)
            q += d->bruto() < 0 ? -1 : 1;
        return q;
    }
    if (auto f = std::get_if<double>(&v))
        return qint64(*f * double(potencia10(casas)) + (*f < 0 ? -0.5 : 0.5));
    // Text is parsed as a decimal and then scaled as Dinheiro. Text that cannot be parsed fails
    // with wording like the engine's own conversion error.
    if (auto s = std::get_if<QString>(&v)) {
        const auto d = Dinheiro::deDecimal(*s);
        if (!d)
            throw ErroBanco(QStringLiteral("conversion error from string \"%1\"").arg(*s), sql);
        return escalado(*d, escala, sql);
    }
    return 0;
}

} // namespace

// gdscode is 0 for errors raised here rather than by the engine. The text is also what what()
// returns.
ErroBanco::ErroBanco(const QString &texto, const QString &operacao, int gdscode)
    : std::runtime_error(texto.toStdString()), texto_(texto), operacao_(operacao), codigo_(gdscode)
{
}

// ---------------------------------------------------------------- Linha

int Linha::coluna(const QString &nome) const
{
    // Column position by its output alias, or -1 when the row carries no names. With duplicate
    // aliases the first one wins.
    return nomes_ ? int(nomes_->indexOf(nome)) : -1;
}

int Linha::indice(const QString &nome) const
{
    // A missing name is an error rather than -1, so the named accessors never index out of range.
    const int k = coluna(nome);
    if (k < 0)
        throw ErroBanco(QStringLiteral("coluna inexistente: %1").arg(nome));
    return k;
}

const Valor &Linha::valor(const QString &nome) const { return valores_[indice(nome)]; }

QString Linha::texto(int k) const { return textoDeValor(valores_[k]); }
QString Linha::texto(const QString &nome) const { return textoDeValor(valor(nome)); }

// Integer view of any value. Dinheiro drops its fraction by integer division, which truncates
// toward zero (-1.5 gives -1), and doubles truncate too. Text is trimmed and parsed, giving 0 when
// it is not a number. Nulo gives 0.
qint64 Linha::inteiro(int k) const
{
    const Valor &v = valores_[k];
    if (auto i = std::get_if<qint64>(&v))
        return *i;
    if (auto d = std::get_if<Dinheiro>(&v))
        return d->bruto() / Dinheiro::Escala;
    if (auto f = std::get_if<double>(&v))
        return qint64(*f);
    if (auto s = std::get_if<QString>(&v))
        return s->trimmed().toLongLong();
    return 0;
}
qint64 Linha::inteiro(const QString &nome) const { return inteiro(indice(nome)); }

// Money view of any value. Integers go through deReais, and text is parsed as a decimal. Doubles
// are first written with 6 decimals and then parsed. Unparseable text and Nulo give a default
// Dinheiro.
Dinheiro Linha::dinheiro(int k) const
{
    const Valor &v = valores_[k];
    if (auto d = std::get_if<Dinheiro>(&v))
        return *d;
    if (auto i = std::get_if<qint64>(&v))
        return Dinheiro::deReais(*i);
    if (auto s = std::get_if<QString>(&v))
        return Dinheiro::deDecimal(*s).value_or(Dinheiro());
    if (auto f = std::get_if<double>(&v))
        return Dinheiro::deDecimal(QString::number(*f, 'f', 6)).value_or(Dinheiro());
    return {};
}
Dinheiro Linha::dinheiro(const QString &nome) const { return dinheiro(indice(nome)); }

// ---------------------------------------------------------------- statements

struct Conexao::Preparado {
    // The text it was prepared from; it is also its key in comandos_ and the operation named in
    // its errors.
    QString sql;
    IStatement *stmt = nullptr;
    IMessageMetadata *entrada = nullptr;
    IMessageMetadata *saida = nullptr;
    // Statement type from getType, compared with isc_info_sql_stmt_select and select_for_upd to
    // choose between executing and opening a cursor.
    unsigned tipo = 0;
    // Shared by every Linha read from this statement, so rows do not copy the column names.
    std::shared_ptr<QStringList> nomes;
    QByteArray bufEntrada;
    // One buffer reused for every fetched row: each fetch overwrites the previous row, so a
    // LinhaBruta is valid only until the next fetch.
    QByteArray bufSaida;
    // its connection broke: the server no longer has it, so it is only let go
    bool semServidor = false;

    // Metadata read once at preparation, so rows and parameters need no API calls.
    struct Coluna {
        // Type with the low bit, the nullable flag, cleared, so SQL_* comparisons match whether or
        // not the column accepts NULL.
        unsigned tipo = 0;
        int escala = 0;
        unsigned comprimento = 0;
        // Byte offsets into the message buffer of the value and of its short null indicator.
        unsigned offset = 0;
        unsigned offsetNulo = 0;
    };
    QVector<Coluna> colEntrada;
    QVector<Coluna> colSaida;
    // Total input message length; preencher zeroes this many bytes before each fill.
    unsigned tamEntrada = 0;

    static QVector<Coluna> colunas(ThrowStatusWrapper *st, IMessageMetadata *m)
    {
        QVector<Coluna> r;
        // Every metadata call can throw through st; one failure aborts the whole preparation.
        const unsigned n = m->getCount(st);
        for (unsigned k = 0; k < n; ++k)
            r.push_back({m->getType(st, k) & ~1u, m->getScale(st, k), m->getLength(st, k), m->getOffset(st, k),
                         m->getNullOffset(st, k)});
        return r;
    }

    // Normally the statement is freed on the server. After a broken connection there is nothing to
    // free, so only the local object is released; a refused free also falls back to a plain
    // release.
    ~Preparado()
    {
        if (entrada)
            entrada->release();
        if (saida)
            saida->release();
        if (stmt && semServidor) {
            stmt->release();
        } else if (stmt) {
            try {
                ThrowStatusWrapper s(master()->getStatus());
                stmt->free(&s);
                s.dispose();
            } catch (...) {
                stmt->release();
            }
        }
    }

    // Writes par into bufEntrada following colEntrada, and the count must match exactly. The
    // buffer is zeroed first, so a parameter left out by an error never carries bytes from an
    // earlier call.
    void preencher(const QVector<Valor> &par)
    {
        const unsigned n = unsigned(colEntrada.size());
        if (unsigned(par.size()) != n)
            throw ErroBanco(QStringLiteral("número de parâmetros incorreto (%1 em vez de %2)").arg(par.size()).arg(n), sql);
        bufEntrada.fill(0, int(tamEntrada));
        char *b = bufEntrada.data();
        for (unsigned k = 0; k < n; ++k) {
            const Valor &v = par[int(k)];
            const Coluna &col = colEntrada[int(k)];
            // Each parameter has a short null indicator: -1 marks NULL and 0 marks a value
            // present.
            auto *nulo = reinterpret_cast<short *>(b + col.offsetNulo);
            char *d = b + col.offset;
            if (std::holds_alternative<Nulo>(v)) {
                *nulo = -1;
                continue;
            }
            *nulo = 0;
            const unsigned tipoCol = col.tipo;
            const int escala = col.escala;
            const unsigned comp = col.comprimento;
            switch (tipoCol) {
            case SQL_SHORT: {
                const qint64 x = escalado(v, escala, sql);
                // Range check after scaling, with the engine's overflow wording. For example,
                // 400.00 into NUMERIC(4,2), kept as SHORT at scale -2, becomes 40000, which is
                // above 32767 and fails.
                if (x < -32768 || x > 32767)
                    throw ErroBanco(QStringLiteral("arithmetic exception, numeric overflow, or string truncation\n-numeric value is out of range"), sql);
                const short s = short(x);
                std::memcpy(d, &s, sizeof s);
                break;
            }
            case SQL_LONG: {
                const qint64 x = escalado(v, escala, sql);
                if (x < INT32_MIN || x > INT32_MAX)
                    throw ErroBanco(QStringLiteral("arithmetic exception, numeric overflow, or string truncation\n-numeric value is out of range"), sql);
                const int32_t s = int32_t(x);
                std::memcpy(d, &s, sizeof s);
                break;
            }
            case SQL_INT64: {
                // No range check here: escalado already yields 64 bits.
                const qint64 x = escalado(v, escala, sql);
                std::memcpy(d, &x, sizeof x);
                break;
            }
            case SQL_DOUBLE:
            case SQL_FLOAT: {
                double x = 0;
                if (auto f = std::get_if<double>(&v))
                    x = *f;
                else if (auto i = std::get_if<qint64>(&v))
                    x = double(*i);
                else if (auto dd = std::get_if<Dinheiro>(&v))
                    x = double(dd->bruto()) / Dinheiro::Escala;
                else
                    x = textoDeValor(v).toDouble();
                if (tipoCol == SQL_FLOAT) {
                    const float f = float(x);
                    std::memcpy(d, &f, sizeof f);
                } else {
                    std::memcpy(d, &x, sizeof x);
                }
                break;
            }
            case SQL_TEXT:
            case SQL_VARYING: {
                // The limit is the column's byte length, checked on the UTF-8 form, so accented
                // text fills a column sooner than its character count suggests.
                const QByteArray u = textoDeValor(v).toUtf8();
                if (unsigned(u.size()) > comp)
                    throw ErroBanco(QStringLiteral("arithmetic exception, numeric overflow, or string truncation\n-string right truncation"), sql);
                if (tipoCol == SQL_VARYING) {
                    // VARYING values start with a 2-byte length. CHAR values are padded with
                    // spaces to the full length, so "ab" into CHAR(4) becomes "ab  ".
                    const unsigned short len = static_cast<unsigned short>(u.size());
                    std::memcpy(d, &len, sizeof len);
                    std::memcpy(d + 2, u.constData(), size_t(u.size()));
                } else {
                    std::memset(d, ' ', comp);
                    std::memcpy(d, u.constData(), size_t(u.size()));
                }
                break;
            }
            case SQL_BOOLEAN: {
                // Any nonzero number is true. Text must parse as a decimal, so "sim" fails with a
                // conversion error.
                const qint64 x = escalado(v, 0, sql);
                *reinterpret_cast<unsigned char *>(d) = x ? 1 : 0;
                break;
            }
            default:
                // Any other column type, dates and blobs among them, is refused with its type
                // code.
                throw ErroBanco(QStringLiteral("tipo de parâmetro não suportado (%1)").arg(tipoCol), sql);
            }
        }
    }

    // Builds a Linha from bufSaida after a fetch or an execute with output. A nonzero null
    // indicator gives Nulo.
    Linha lerLinha() const
    {
        const unsigned n = unsigned(colSaida.size());
        QVector<Valor> valores;
        valores.reserve(int(n));
        const char *b = bufSaida.constData();
        for (unsigned k = 0; k < n; ++k) {
            const Coluna &col = colSaida[int(k)];
            if (*reinterpret_cast<const short *>(b + col.offsetNulo)) {
                valores.push_back(Nulo{});
                continue;
            }
            const char *d = b + col.offset;
            const unsigned tipoCol = col.tipo;
            const int escala = col.escala;
            // Scale 0 stays an integer; other scales become Dinheiro with four places. At scale
            // -2, 1234 becomes raw 123400 (12.34). At scale -6, 1234567 becomes 12345 (1.2345),
            // and the extra places are truncated toward zero.
            auto numero = [&](qint64 x) -> Valor {
                if (escala == 0)
                    return x;
                if (escala == -4)
                    return Dinheiro::deBruto(x);
                if (escala < -4) {
                    const qint64 div = potencia10(-escala - 4);
                    return Dinheiro::deBruto(x / div);
                }
                return Dinheiro::deBruto(x * potencia10(4 + escala));
            };
            switch (tipoCol) {
            case SQL_SHORT: { short s; std::memcpy(&s, d, sizeof s); valores.push_back(numero(s)); break; }
            case SQL_LONG: { int32_t s; std::memcpy(&s, d, sizeof s); valores.push_back(numero(s)); break; }
            case SQL_INT64: { qint64 s; std::memcpy(&s, d, sizeof s); valores.push_back(numero(s)); break; }
            case SQL_DOUBLE: { double s; std::memcpy(&s, d, sizeof s); valores.push_back(s); break; }
            // Float is widened to double, and boolean comes back as the integer 0 or 1.
            case SQL_FLOAT: { float s; std::memcpy(&s, d, sizeof s); valores.push_back(double(s)); break; }
            case SQL_BOOLEAN: valores.push_back(qint64(*reinterpret_cast<const unsigned char *>(d))); break;
            case SQL_TEXT:
            case SQL_VARYING: {
                QString t;
                if (tipoCol == SQL_VARYING) {
                    unsigned short len;
                    std::memcpy(&len, d, sizeof len);
                    t = QString::fromUtf8(d + 2, len);
                } else {
                    // CHAR is read over its full declared byte length, padding included, before
                    // the blanks are stripped.
                    t = QString::fromUtf8(d, int(col.comprimento));
                }
                // CHAR columns come back padded; every text is read without trailing blanks
                qsizetype fim = t.size();
                while (fim > 0 && t[fim - 1] == u' ')
                    --fim;
                t.truncate(fim);
                valores.push_back(t);
                break;
            }
            default:
                // Unsupported types are read as NULL rather than failing the whole row.
                valores.push_back(Nulo{});
                break;
            }
        }
        // The row shares nomes with every other row of this statement.
        return Linha(nomes, std::move(valores));
    }
};

namespace {

// The attachments open in this process, so that a signal can cancel what they are doing
// from another thread (the engine allows exactly that call from anywhere).
std::mutex g_mutexAnexos;
// Created on first use. Every insert and erase, and the cancel loop, take g_mutexAnexos around it.
std::set<IAttachment *> &anexosAbertos()
{
    static std::set<IAttachment *> s;
    return s;
}

} // namespace

// encerrar chooses fb_cancel_abort, which ends the attachments, over fb_cancel_raise, which makes
// the running call fail. Each cancel's error stays in its own status, so one failure does not stop
// the rest.
void cancelarOperacoes(bool encerrar)
{
    std::lock_guard<std::mutex> trava(g_mutexAnexos);
    for (IAttachment *a : anexosAbertos()) {
        CheckStatusWrapper st(master()->getStatus());
        a->cancelOperation(&st, encerrar ? fb_cancel_abort : fb_cancel_raise);
        st.dispose();
    }
}

Conexao::Conexao() = default;

// Whether classificarFalha, given the code and text, takes the failure for a lost connection.
bool conexaoPerdida(const ErroBanco &e) { return classificarFalha(e.codigo(), e.texto()) == FalhaDeConexao::ConexaoPerdida; }

// A failure that means the connection is gone abandons it first, so att_ is already null when the
// error, rethrown unchanged, reaches the caller.
template <typename F>
auto Conexao::chamar(const QString &operacao, F &&f)
{
    try {
        return comStatus(operacao, std::forward<F>(f));
    } catch (const ErroBanco &e) {
        if (conexaoPerdida(e))
            abandonar();
        throw;
    }
}

// Runs f, and at most once more after reattaching. For example, executar with no transaction open
// hits a restarted server: chamar abandons, so att_ is null and perdida_ is true; retomar_
// reattaches; and f runs again. If the transaction had already written, inicio is false and the
// error goes up.
template <typename F>
auto Conexao::retomando(F &&f, const std::function<bool()> &repetivel)
{
    // nothing written is lost (no transaction, or one that only read), no row set of the
    // old attachment is still being read, no unit of work waits aside for a read to end
    const bool inicio = (!tra_ || !escreveu_) && cursores_ == 0 && !unidadeAparte_ && att_ && retomar_;
    try {
        return f();
    } catch (const ErroBanco &e) {
        // only when the connection was dropped here and nothing written went with it
        if (!inicio || att_ || !perdida_ || !conexaoPerdida(e) || (repetivel && !repetivel()))
            throw;
        try {
            retomar_();
        } catch (...) {
            // the connection cannot be opened again: the break is what the user must know
            throw e;
        }
    }
    // The second attempt runs outside the try, so its failure goes up with no further retry.
    return f();
}

// Drops everything tied to a broken attachment without calling the server. Statements are marked
// so their destructors only release them. A transaction that had written is counted in
// escritasPerdidas_. perdida_ marks the loss for retomando.
void Conexao::abandonar()
{
    if (!att_)
        return;
    for (const auto &p : std::as_const(comandos_))
        p->semServidor = true;
    comandos_.clear();
    if (tra_) {
        if (escreveu_)
            ++escritasPerdidas_;
        tra_->release();
        tra_ = nullptr;
    }
    IAttachment *a = att_;
    att_ = nullptr;
    {
        std::lock_guard<std::mutex> trava(g_mutexAnexos);
        anexosAbertos().erase(a);
    }
    a->release();
    escreveu_ = false;
    cursores_ = 0;
    perdida_ = true;
}

Conexao::~Conexao()
{
    // Destructors must not throw: any rollback or detach failure is dropped.
    try {
        if (tra_)
            rollback();
        desconectar();
    } catch (...) {
    }
}

void Conexao::anexar(const ParametrosConexao &p, bool criarBanco, const QString &charsetPadrao, int tamanhoPagina)
{
    // Attaching again first closes the current attachment.
    if (att_)
        desconectar();
    // the engine maps its lock files into memory: on a full disk it would die, not fail
    const QString cheio = faltaDeEspacoNasTravas();
    if (!cheio.isEmpty())
        throw ErroBanco(cheio, criarBanco ? QStringLiteral("criar banco") : QStringLiteral("conectar"));
    // The DPB carries the user, an optional password, the connection charset and dialect 3;
    // creation adds the default charset and page size.
    att_ = comStatus(criarBanco ? QStringLiteral("criar banco") : QStringLiteral("conectar"), [&](ThrowStatusWrapper *st) {
        IUtil *util = master()->getUtilInterface();
        IXpbBuilder *dpb = util->getXpbBuilder(st, IXpbBuilder::DPB, nullptr, 0);
        // Guards dispose the builder and release the provider on every path, throws included.
        struct D { IXpbBuilder *b; ~D() { b->dispose(); } } dd{dpb};
        dpb->insertString(st, isc_dpb_user_name, p.usuario.toUtf8().constData());
        if (!p.senha.isEmpty())
            dpb->insertString(st, isc_dpb_password, p.senha.toUtf8().constData());
        dpb->insertString(st, isc_dpb_lc_ctype, p.charset.toUtf8().constData());
        dpb->insertInt(st, isc_dpb_sql_dialect, 3);
        if (criarBanco) {
            dpb->insertString(st, isc_dpb_set_db_charset, charsetPadrao.toUtf8().constData());
            dpb->insertInt(st, isc_dpb_page_size, tamanhoPagina);
        }
        IProvider *prov = master()->getDispatcher();
        struct P { IProvider *p; ~P() { p->release(); } } pp{prov};
        const QByteArray nome = p.banco.toUtf8();
        const auto *buf = dpb->getBuffer(st);
        const unsigned len = dpb->getBufferLength(st);
        return criarBanco ? prov->createDatabase(st, nome.constData(), len, buf)
                          : prov->attachDatabase(st, nome.constData(), len, buf);
    });
    {
        // Registered only after a successful attach, so cancelarOperacoes never sees a failed one.
        std::lock_guard<std::mutex> trava(g_mutexAnexos);
        anexosAbertos().insert(att_);
    }
    // A fresh attachment is no longer a lost one.
    perdida_ = false;
    // the engine sets its own signal handlers when it starts: ours take them back
    sinais::reinstalarSeAtivos();
}

void Conexao::conectar(const ParametrosConexao &p) { anexar(p, false, {}, 0); }

void Conexao::criar(const ParametrosConexao &p, const QString &charsetPadrao, int tamanhoPagina)
{
    anexar(p, true, charsetPadrao, tamanhoPagina);
}

// Clearing the cache destroys each Preparado with no other owner, freeing its statement on the
// server, so this needs a live attachment.
void Conexao::liberarComandos() { comandos_.clear(); }

void Conexao::desconectar()
{
    // a deliberate end: the next connection is no coming back
    perdida_ = false;
    if (!att_)
        return;
    // A pending transaction is rolled back, and its errors are ignored.
    if (tra_) {
        try {
            rollback();
        } catch (...) {
        }
    }
    if (!att_) {
        // the rollback found the connection broken
        perdida_ = false;
        return;
    }
    // Statements are freed while the attachment still exists.
    liberarComandos();
    IAttachment *a = att_;
    // Unregistered before detach, so a cancel never targets an attachment that is ending.
    att_ = nullptr;
    {
        std::lock_guard<std::mutex> trava(g_mutexAnexos);
        anexosAbertos().erase(a);
    }
    try {
        comStatus(QStringLiteral("desconectar"), [&](ThrowStatusWrapper *st) { a->detach(st); return 0; });
    } catch (const ErroBanco &e) {
        // A failed detach leaves the object to release here.
        a->release();
        // the server has already ended it: nothing was pending (the rollback above went
        // through), so nothing is lost
        if (conexaoPerdida(e))
            return;
        throw;
    } catch (...) {
        a->release();
        throw;
    }
}

namespace {
// Seconds of lock wait, read by iniciarTransacao at each start, so a change affects only
// transactions started afterwards.
std::atomic<int> g_esperaTravas{0};
} // namespace

// Negative values count as 0. The value replaced is kept, so nested objects restore correctly when
// they end in reverse order.
EsperaTravas::EsperaTravas(int segundos) : anterior_(g_esperaTravas.exchange(segundos < 0 ? 0 : segundos)) {}

EsperaTravas::~EsperaTravas() { g_esperaTravas = anterior_; }

int esperaTravasConfigurada()
{
    bool ok = false;
    // Examples: "abc" and "-5" give 10, " 30 " gives 30, and "900" gives 600.
    const int s = LerConfig(QStringLiteral("Banco"), QStringLiteral("EsperaTravas"), QStringLiteral("10")).trimmed().toInt(&ok);
    if (!ok || s < 0)
        return 10;
    return qMin(s, 600);
}

bool conflitoDeTravas(int codigo)
{
    // These are the engine codes for a refusal caused by another transaction's hold on a row.
    switch (codigo) {
    case isc_lock_conflict:
    case isc_lock_timeout:
    case isc_deadlock:
    case isc_update_conflict: return true;
    default: return false;
    }
}

// Does nothing when a transaction is already open. Read committed with record versions, so reads
// do not wait for uncommitted changes; without a configured wait, a locked row fails at once.
void Conexao::iniciarTransacao()
{
    if (!att_)
        throw ErroBanco(QStringLiteral("Banco de dados não conectado."), QStringLiteral("iniciar transação"));
    if (tra_)
        return;
    static const unsigned char semEspera[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
                                              isc_tpb_nowait};
    const int espera = g_esperaTravas;
    // Nothing written yet in this transaction; retomando relies on this.
    escreveu_ = false;
    if (espera <= 0) {
        tra_ = chamar(QStringLiteral("iniciar transação"),
                      [&](ThrowStatusWrapper *st) { return att_->startTransaction(st, sizeof semEspera, semEspera); });
        return;
    }
    // the same, waiting up to `espera` seconds for a row another transaction holds
    const unsigned char comEspera[] = {isc_tpb_version3,
                                       isc_tpb_write,
                                       isc_tpb_read_committed,
                                       isc_tpb_rec_version,
                                       isc_tpb_wait,
                                       isc_tpb_lock_timeout,
                                       4,
                                       static_cast<unsigned char>(espera & 0xff),
                                       static_cast<unsigned char>((espera >> 8) & 0xff),
                                       static_cast<unsigned char>((espera >> 16) & 0xff),
                                       static_cast<unsigned char>((espera >> 24) & 0xff)};
    tra_ = chamar(QStringLiteral("iniciar transação"),
                  [&](ThrowStatusWrapper *st) { return att_->startTransaction(st, sizeof comEspera, comEspera); });
}

// Read-only, so its statements cannot write; it is still reused by any later statement until
// commit or rollback.
void Conexao::iniciarTransacaoLeitura()
{
    if (!att_)
        throw ErroBanco(QStringLiteral("Banco de dados não conectado."), QStringLiteral("iniciar transação"));
    if (tra_)
        return;
    escreveu_ = false;
    static const unsigned char leitura[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                                            isc_tpb_nowait};
    tra_ = chamar(QStringLiteral("iniciar transação"),
                     [&](ThrowStatusWrapper *st) { return att_->startTransaction(st, sizeof leitura, leitura); });
}

// tra_ is cleared only after a successful commit. On failure it stays open for a rollback, unless
// chamar has already abandoned the lost connection.
void Conexao::commit()
{
    if (!tra_)
        return;
    chamar(QStringLiteral("commit"), [&](ThrowStatusWrapper *st) {
        tra_->commit(st);
        return 0;
    });
    tra_ = nullptr;
    escreveu_ = false;
}

// The same transaction stays open for the next statements; only the written flag resets.
void Conexao::commitRetaining()
{
    if (!tra_)
        return;
    chamar(QStringLiteral("commit"), [&](ThrowStatusWrapper *st) {
        tra_->commitRetaining(st);
        return 0;
    });
    escreveu_ = false;
}

// tra_ and escreveu_ are cleared before the call, so even a failed rollback leaves no transaction.
// For the same reason, abandonar below does not count these writes as lost, since they were being
// discarded anyway.
void Conexao::rollback()
{
    if (!tra_)
        return;
    ITransaction *t = tra_;
    tra_ = nullptr;
    escreveu_ = false;
    try {
        comStatus(QStringLiteral("rollback"), [&](ThrowStatusWrapper *st) { t->rollback(st); return 0; });
    } catch (const ErroBanco &e) {
        t->release();
        if (!conexaoPerdida(e))
            throw;
        // the server took the transaction back when the connection broke
        abandonar();
    } catch (...) {
        t->release();
        throw;
    }
}

// Runs f in its own read-only transaction, setting the open unit of work aside. Statements f runs
// see tra_ as that transaction, and the unit comes back afterwards.
void Conexao::lerEmTransacaoPropria(const std::function<void()> &f)
{
    if (!att_)
        throw ErroBanco(QStringLiteral("Banco de dados não conectado."), QStringLiteral("iniciar leitura"));
    // read-only read committed: the server counts it as finished from the start, so it
    // holds back no garbage collection even while it lasts
    static const unsigned char leitura[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                                            isc_tpb_nowait};
    auto iniciar = [&] {
        return chamar(QStringLiteral("iniciar leitura"),
                      [&](ThrowStatusWrapper *st) { return att_->startTransaction(st, sizeof leitura, leitura); });
    };
    // the start is the read's first call to the server: a connection found broken there
    // is opened again as for any statement that begins a transaction
    ITransaction *propria = tra_ ? iniciar() : retomando(iniciar);
    ITransaction *unidade = tra_;
    const bool unidadeEscreveu = escreveu_;
    tra_ = propria;
    escreveu_ = false;
    const bool aparteAntes = unidadeAparte_;
    // The flag keeps retomando from reattaching while a unit waits aside, including in nested
    // calls.
    unidadeAparte_ = aparteAntes || unidade != nullptr;
    // the open unit of work comes back as it was, unless the connection broke meanwhile
    auto devolverUnidade = [&] {
        unidadeAparte_ = aparteAntes;
        if (!att_) {
            if (unidade) {
                // Writes of the set-aside unit died with the connection.
                if (unidadeEscreveu)
                    ++escritasPerdidas_;
                unidade->release();
            }
            return;
        }
        tra_ = unidade;
        escreveu_ = unidadeEscreveu;
    };
    try {
        f();
    } catch (...) {
        // The rollback runs only if f left this transaction current on a live attachment. A failed
        // rollback leaves the object to release.
        if (att_ && tra_ == propria) {
            CheckStatusWrapper st(master()->getStatus());
            propria->rollback(&st);
            if (st.getState() & IStatus::STATE_ERRORS)
                propria->release();
            st.dispose();
        }
        devolverUnidade();
        throw;
    }
    try {
        // f may have ended the transaction or lost the connection, and then there is nothing to
        // commit.
        if (att_ && tra_)
            chamar(QStringLiteral("commit"), [&](ThrowStatusWrapper *st) {
                tra_->commit(st);
                return 0;
            });
    } catch (...) {
        if (att_ && tra_)
            tra_->release();
        devolverUnidade();
        throw;
    }
    devolverUnidade();
}

Conexao::Preparado &Conexao::preparar(const QString &sql)
{
    if (!att_)
        throw ErroBanco(QStringLiteral("Banco de dados não conectado."), sql);
    // Preparing needs a transaction, so one is started if none is open.
    iniciarTransacao();
    // The cache key is the exact SQL text, so text that differs only in spacing is prepared again.
    // The reference stays valid until the cache is cleared.
    auto it = comandos_.find(sql);
    if (it != comandos_.end())
        return **it;
    auto p = std::make_shared<Preparado>();
    p->sql = sql;
    chamar(sql, [&](ThrowStatusWrapper *st) {
        const QByteArray u = sql.toUtf8();
        // Dialect 3; metadata is fetched with the prepare to save round trips.
        p->stmt = att_->prepare(st, tra_, 0, u.constData(), 3, IStatement::PREPARE_PREFETCH_METADATA);
        p->tipo = p->stmt->getType(st);
        p->entrada = p->stmt->getInputMetadata(st);
        p->saida = p->stmt->getOutputMetadata(st);
        auto nomes = std::make_shared<QStringList>();
        const unsigned n = p->saida->getCount(st);
        for (unsigned k = 0; k < n; ++k)
            nomes->append(QString::fromUtf8(p->saida->getAlias(st, k)));
        p->nomes = nomes;
        // Sized once; every fetch and every output execute reuse it.
        p->bufSaida.fill(0, int(p->saida->getMessageLength(st)));
        p->colEntrada = Preparado::colunas(st, p->entrada);
        p->colSaida = Preparado::colunas(st, p->saida);
        p->tamEntrada = p->entrada->getMessageLength(st);
        return 0;
    });
    // Cached only after a full preparation; on failure p's destructor frees the partial statement.
    comandos_.insert(sql, p);
    return *p;
}

int Conexao::executar(const QString &sql, const QVector<Valor> &parametros)
{
    // A lost connection is retried once through retomando.
    return retomando([&] { return executarUmaVez(sql, parametros); });
}

void Conexao::paraCada(const QString &sql, const QVector<Valor> &parametros, const std::function<bool(const Linha &)> &f)
{
    // Once any row has reached f, a retry could hand it over twice, so repetivel refuses.
    bool entregou = false;
    retomando(
        [&] {
            paraCadaUmaVez(sql, parametros, [&](const Linha &l) {
                entregou = true;
                return f(l);
            });
            return 0;
        },
        [&] { return !entregou; });
}

void Conexao::executarDireto(const QString &sql)
{
    retomando([&] {
        executarDiretoUmaVez(sql);
        return 0;
    });
}

int Conexao::executarUmaVez(const QString &sql, const QVector<Valor> &parametros)
{
    Preparado &p = preparar(sql);
    p.preencher(parametros);
    const int n = chamar(sql, [&](ThrowStatusWrapper *st) {
        // Non-select statements with output, such as RETURNING or executable procedures, get the
        // output buffer. A select run here fetches nothing.
        const bool temSaida = !p.colSaida.isEmpty() && p.tipo != isc_info_sql_stmt_select;
        p.stmt->execute(st, tra_, p.entrada, p.bufEntrada.data(), temSaida ? p.saida : nullptr,
                        temSaida ? p.bufSaida.data() : nullptr);
        // The count of rows the engine reports as affected.
        return int(p.stmt->getAffectedRecords(st));
    });
    // (a statement that failed left nothing behind)
    if (p.tipo != isc_info_sql_stmt_select)
        escreveu_ = true;
    return n;
}

void Conexao::paraCadaUmaVez(const QString &sql, const QVector<Valor> &parametros, const std::function<bool(const Linha &)> &f)
{
    // The return value of f is ignored for the single row below.
    Preparado &p = preparar(sql);
    p.preencher(parametros);
    if (p.tipo != isc_info_sql_stmt_select && p.tipo != isc_info_sql_stmt_select_for_upd) {
        // executable procedures and RETURNING give one row
        chamar(sql, [&](ThrowStatusWrapper *st) {
            p.stmt->execute(st, tra_, p.entrada, p.bufEntrada.data(), p.saida, p.bufSaida.data());
            return 0;
        });
        escreveu_ = true;
        // Output is read only when the statement has output columns.
        if (p.nomes->size() > 0)
            f(p.lerLinha());
        return;
    }
    percorrer(p, sql, [&] { return f(p.lerLinha()); });
}

// No retry and no Linha built: f reads the output buffer in place, so each row is valid only
// during its call. Plain selects only.
void Conexao::paraCadaBruto(const QString &sql, const QVector<Valor> &parametros,
                            const std::function<bool(const LinhaBruta &)> &f)
{
    Preparado &p = preparar(sql);
    p.preencher(parametros);
    if (p.tipo != isc_info_sql_stmt_select)
        throw ErroBanco(QStringLiteral("a leitura em lista aceita só consultas"), sql);
    LinhaBruta linha;
    linha.preparado_ = &p;
    linha.buf_ = p.bufSaida.constData();
    percorrer(p, sql, [&] { return f(linha); });
}

void Conexao::percorrer(Preparado &p, const QString &sql, const std::function<bool()> &porLinha)
{
    // The cursor reads with the current transaction and the parameters already filled in.
    IResultSet *rs = chamar(
        sql, [&](ThrowStatusWrapper *st) { return p.stmt->openCursor(st, tra_, p.entrada, p.bufEntrada.data(), p.saida, 0); });
    if (p.tipo == isc_info_sql_stmt_select_for_upd)
        escreveu_ = true; // the rows it locks are held as a change would be
    // Counted so retomando will not retry while rows of this attachment are still being read.
    ++cursores_;
    // Closes the cursor on every exit, early stop and errors included.
    struct FechaCursor {
        IResultSet *rs;
        Conexao &c;
        ~FechaCursor()
        {
            if (c.cursores_ > 0)
                --c.cursores_;
            if (!rs)
                return;
            if (!c.att_) {
                // the connection broke: the server has no cursor left to close
                rs->release();
                return;
            }
            ThrowStatusWrapper s(master()->getStatus());
            // A failed close leaves the object to release.
            try {
                rs->close(&s);
            } catch (...) {
                rs->release();
            }
            s.dispose();
        }
    } fecha{rs, *this};
    // one status object for the whole fetch loop
    chamar(sql, [&](ThrowStatusWrapper *st) {
        // Stops at the end of the rows, or as soon as porLinha returns false.
        while (rs->fetchNext(st, p.bufSaida.data()) == IStatus::RESULT_OK)
            if (!porLinha())
                break;
        return 0;
    });
}

// ---------------------------------------------------------------- rows in place

const char *LinhaBruta::coluna(int k, unsigned &tipo, unsigned &comprimento) const
{
    // Returns nullptr for NULL; otherwise the value's address in the current row, with its type
    // and length.
    const auto *p = static_cast<const Conexao::Preparado *>(preparado_);
    const Conexao::Preparado::Coluna &c = p->colSaida.at(k);
    if (*reinterpret_cast<const short *>(buf_ + c.offsetNulo))
        return nullptr;
    tipo = c.tipo;
    comprimento = c.comprimento;
    return buf_ + c.offset;
}

bool LinhaBruta::nulo(int k) const
{
    unsigned tipo = 0, comprimento = 0;
    return coluna(k, tipo, comprimento) == nullptr;
}

// Raw stored integer with no scale applied: 12.34 in a scale -2 column gives 1234. NULL gives 0,
// and non-integer columns are refused.
qint64 LinhaBruta::inteiro(int k) const
{
    unsigned tipo = 0, comprimento = 0;
    const char *d = coluna(k, tipo, comprimento);
    if (!d)
        return 0;
    switch (tipo) {
    case SQL_SHORT: {
        short s;
        std::memcpy(&s, d, sizeof s);
        return s;
    }
    case SQL_LONG: {
        int32_t s;
        std::memcpy(&s, d, sizeof s);
        return s;
    }
    case SQL_INT64: {
        qint64 s;
        std::memcpy(&s, d, sizeof s);
        return s;
    }
    default: throw ErroBanco(QStringLiteral("a coluna %1 não é um número inteiro").arg(k));
    }
}

// Same text and trimming as Linha::texto, read without copying the row. NULL gives an empty
// string.
QString LinhaBruta::texto(int k) const
{
    unsigned tipo = 0, comprimento = 0;
    const char *d = coluna(k, tipo, comprimento);
    if (!d)
        return {};
    qsizetype n = comprimento;
    if (tipo == SQL_VARYING) {
        unsigned short len;
        std::memcpy(&len, d, sizeof len);
        d += 2;
        n = len;
    } else if (tipo != SQL_TEXT) {
        throw ErroBanco(QStringLiteral("a coluna %1 não é um texto").arg(k));
    }
    // CHAR columns come back padded; every text is read without trailing blanks
    while (n > 0 && d[n - 1] == ' ')
        --n;
    return QString::fromUtf8(d, n);
}

// First byte of the UTF-8 text, so a multibyte character yields only its lead byte. NULL and blank
// text give '\0'.
char LinhaBruta::primeiroByte(int k) const
{
    unsigned tipo = 0, comprimento = 0;
    const char *d = coluna(k, tipo, comprimento);
    if (!d)
        return '\0';
    unsigned n = comprimento;
    if (tipo == SQL_VARYING) {
        unsigned short len;
        std::memcpy(&len, d, sizeof len);
        d += 2;
        n = len;
    } else if (tipo != SQL_TEXT) {
        throw ErroBanco(QStringLiteral("a coluna %1 não é um texto").arg(k));
    }
    // (as texto(k) would give it: trailing blanks are not part of the text)
    while (n > 0 && d[n - 1] == ' ')
        --n;
    return n > 0 ? d[0] : '\0';
}

QVector<Linha> Conexao::consultar(const QString &sql, const QVector<Valor> &parametros)
{
    QVector<Linha> r;
    // Collects every row; each Linha copies its values out of the shared buffer.
    paraCada(sql, parametros, [&](const Linha &l) { r.push_back(l); return true; });
    return r;
}

std::optional<Linha> Conexao::consultarUm(const QString &sql, const QVector<Valor> &parametros)
{
    std::optional<Linha> r;
    // Returning false stops the fetch after the first row, and FechaCursor closes the cursor.
    paraCada(sql, parametros, [&](const Linha &l) { r = l; return false; });
    return r;
}

// Unprepared and uncached, with no parameters. It always counts as a write, even for a statement
// that only reads.
void Conexao::executarDiretoUmaVez(const QString &sql)
{
    if (!att_)
        throw ErroBanco(QStringLiteral("Banco de dados não conectado."), sql);
    iniciarTransacao();
    chamar(sql, [&](ThrowStatusWrapper *st) {
        const QByteArray u = sql.toUtf8();
        att_->execute(st, tra_, 0, u.constData(), 3, nullptr, nullptr, nullptr, nullptr);
        return 0;
    });
    escreveu_ = true;
}

// Formats a raw engine status passed through an opaque pointer.
QString textoDoStatus(const void *status) { return formatar(static_cast<const IStatus *>(status)); }

void prepararAmbienteFirebird(const QString &caminhoBanco)
{
    // A FIREBIRD already set is also kept under KEMST_FIREBIRD_INSTALACAO, unless that is set too.
    if (qEnvironmentVariableIsEmpty("KEMST_FIREBIRD_INSTALACAO") && !qEnvironmentVariableIsEmpty("FIREBIRD"))
        qputenv("KEMST_FIREBIRD_INSTALACAO", qgetenv("FIREBIRD"));
    // Without FIREBIRD, a firebird folder beside the executable becomes the engine's root,
    // recognized by its firebird.conf.
    if (qEnvironmentVariableIsEmpty("FIREBIRD")) {
        const QString pasta = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
        const QString raiz = pasta + QStringLiteral("/firebird");
        if (!pasta.isEmpty() && QFileInfo(raiz + QStringLiteral("/firebird.conf")).exists()) {
            qputenv("FIREBIRD", QFile::encodeName(raiz));
            // the messages of the services (backup, restore) come from the same root: a
            // machine without Firebird has none in the folder compiled into the library
            if (qEnvironmentVariableIsEmpty("FIREBIRD_MSG") && QFileInfo::exists(raiz + QStringLiteral("/firebird.msg")))
                qputenv("FIREBIRD_MSG", QFile::encodeName(raiz));
        }
    }
    // The lock folder is set for this database path after the root is chosen.
    definirPastaTravas(caminhoBanco);
}

} // namespace kemst::banco
