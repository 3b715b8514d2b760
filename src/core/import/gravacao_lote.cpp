/*
 * Runs a local import with the engine's forced writes off. The constructor calls preparar, which
 * commits, disconnects, copies the database to "<path>.old" under a maintenance lock, and turns
 * forced writes off; the object is active only when preparar returns an empty reason. encerrar
 * turns forced writes back on, syncs the file and removes the copy. The destructor calls it when
 * that has not happened yet.
 */
#include "import/gravacao_lote.h"

#include "platform/arquivos_seguros.h"
#include "storage/dmkemst.h"
#include "storage/firebird.h"
#include "storage/protecao_manutencao.h"
#include "storage/servicos_banco.h"

#include <QFileInfo>
#include <QtGlobal>

namespace kemst {

namespace {

bool gravacaoForcadaLigada(TDMKEMST &dm)
{
    const auto l = dm.conexao().consultarUm(QStringLiteral("SELECT MON$FORCED_WRITES FROM MON$DATABASE"));
    // A query that returns no row counts as forced writes being off.
    return l && l->inteiro(0) != 0;
}

QString textoDe(const std::exception &e) { return QString::fromUtf8(e.what()); }

} // namespace

GravacaoEmLote::GravacaoEmLote(TDMKEMST &dm, QString *motivo) : dm_(dm)
{
    const QString porque = preparar();
    ativa_ = porque.isEmpty();
    if (motivo)
        *motivo = porque;
}

QString GravacaoEmLote::preparar()
{
    if (CaminhoBanco.isEmpty() || servicos::alvoDe(CaminhoBanco).remoto)
        return QStringLiteral("Banco de Dados em servidor");
    try {
        if (!gravacaoForcadaLigada(dm_))
            return QStringLiteral("gravação forçada já desligada");
    } catch (const std::exception &e) {
        return textoDe(e);
    }
    copia_ = CaminhoBanco + QStringLiteral(".old");
    // An existing copy is never overwritten; it may be the only good state left by an interrupted
    // run.
    if (QFileInfo::exists(copia_))
        return QStringLiteral("já existe uma cópia preventiva");
    // The lock lives in trava_ until the object is destroyed, so it covers the whole bulk run.
    trava_ = std::make_unique<TravaManutencao>();
    if (!trava_->obter())
        return QStringLiteral("manutenção em andamento em outro programa");

    // What is open is committed before the file is copied, so that the copy is the
    // database as the user left it.
    dm_.commit();
    // The connection is dropped so the file is not in use while it is copied and its write mode
    // changed.
    dm_.desconectar();
    QString erro;
    if (!copiarComSeguranca(CaminhoBanco, copia_, &erro))
        return QStringLiteral("cópia preventiva: ") + erro;
    try {
        servicos::gravacaoForcada(CaminhoBanco, false);
    } catch (const std::exception &e) {
        // Forced writes were not changed, so the copy serves no purpose and is removed.
        QFile::remove(copia_);
        return textoDe(e);
    }
    return {};
}

GravacaoEmLote::~GravacaoEmLote()
{
    if (!ativa_)
        return;
    try {
        encerrar();
    } catch (const std::exception &e) {
        qWarning("Não foi possível encerrar a gravação em lote do Banco de Dados: %s", e.what());
    }
}

void GravacaoEmLote::encerrar()
{
    if (!ativa_)
        return;
    dm_.desconectar();
    servicos::gravacaoForcada(CaminhoBanco, true);
    // what the system's cache still holds of this run goes onto the disk now
    if (!sincronizarNoDisco(CaminhoBanco))
        throw banco::ErroBanco(QStringLiteral("Não foi possível gravar no disco o arquivo do Banco de Dados %1.").arg(CaminhoBanco),
                               QStringLiteral("gravação em lote"));
    // ativa_ is cleared only after the sync succeeds, so a throw above leaves the copy in place
    // and lets the destructor try again.
    ativa_ = false;
    QFile::remove(copia_);
    // Syncs the folder so that the copy's deletion is on the disk too.
    sincronizarNoDisco(QFileInfo(copia_).absolutePath());
}

} // namespace kemst
