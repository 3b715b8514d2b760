#pragma once
// The diagnostic report "DiagLOG.txt": its lines, its sections, its closing checksum
// line and its file (Windows-1252, every line ended by CR LF).
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace kemst::diag {

class SistemaDiagnostico;

inline constexpr char16_t Separador[] =
    u"--------------------------------------------------------------------------------";

// What the header tells of the program.
struct CabecalhoRelatorio {
    QDateTime inicio;
    QString separadorData = QStringLiteral("/");
    QString programa;        // the application's title
    QString versao;          // four numbers joined by "."
    QString pasta;           // the programs' folder, with a trailing separator
    QString caminhoBanco;
    QStringList processos;
    QStringList janelas;
};

// The header of a run in the process: clock, titles, folders, processes and windows.
CabecalhoRelatorio cabecalhoAtual(SistemaDiagnostico &s);

// CRC-32 (reflected polynomial EDB88320, register preset to all ones) without the final
// inversion.
quint32 checksumRelatorio(const QByteArray &bytes);

class RelatorioDiagnostico {
public:
    // Clears the report and writes the header, the processes, the windows and the settings.
    void iniciar(const CabecalhoRelatorio &c);
    // An examination's section header (0 to 6).
    void secao(int exame);
    void acrescentar(const QStringList &linhas) { linhas_ += linhas; }
    // Closes the last section (its empty line).
    void fecharSecao() { linhas_ << QString(); }
    // Footer and checksum line.
    void finalizar();

    const QStringList &linhas() const { return linhas_; }
    // The file's bytes: each line in Windows-1252 followed by CR LF.
    QByteArray bytes() const;
    // Writes the whole report to the file, replacing it; false with the reason.
    bool salvar(const QString &arquivo, QString *erro = nullptr) const;

    static QString tituloSecao(int exame);

private:
    QStringList linhas_;
    int secoes_ = 0;
};

// "DiagLOG.txt" in the program folder.
QString arquivoRelatorio();
// The proposed name of a saved copy: "DiagLog" + the time stamp.
QString nomeCopiaRelatorio(const QDateTime &agora = QDateTime::currentDateTime());
// The starting folder of the save dialog: "Arquivos"/"CaminhoGA" (default the root),
// created when missing.
QString pastaCopiaRelatorio();

} // namespace kemst::diag
