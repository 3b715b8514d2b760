// The parser's own texts in Portuguese (help page and command-line errors).
#include "cli/comandos_textos.h"

#include <regex>

namespace kemst::cli {

void textosEmPortugues(CLI::App &app)
{
    // Each label maps a word the help formatter prints to its Portuguese text; a key that does not
    // match the formatter's own word changes nothing.
    auto f = app.get_formatter();
    f->label("Usage", "Uso");
    f->label("OPTIONS", "OPÇÕES");
    f->label("SUBCOMMAND", "COMANDO");
    f->label("SUBCOMMANDS", "COMANDOS");
    f->label("Positionals", "Argumentos");
    f->label("REQUIRED", "(obrigatório)");
    f->label("TEXT", "TEXTO");
    // without accents: the help's columns count bytes
    f->label("INT", "INTEIRO");
    f->label("UINT", "INTEIRO");
    f->label("FLOAT", "NUMERO");
    f->label("Env", "Variável de ambiente");
    f->label("Needs", "Requer");
    f->label("Excludes", "Exclui");
    // option_defaults applies to options created after this call, so it must run before any option
    // is added.
    app.option_defaults()->group("Opções");
    app.set_help_flag("-h,--help", "Mostra esta ajuda e sai");
    // This is what cli.exit prints for a refused command line: the translated message plus a line
    // that points to --help.
    app.failure_message([](const CLI::App *, const CLI::Error &e) {
        return mensagemDeErro(e) + "\nUse --help para ver os comandos e as opções.\n";
    });
}

void agruparComandos(CLI::App &app)
{
    // The empty filter returns every subcommand registered so far; one added after this call stays
    // outside the group.
    for (CLI::App *sub : app.get_subcommands({})) {
        sub->group("Comandos");
        // a subcommand's help option is made before the group of the options is known
        if (CLI::Option *ajuda = sub->get_help_ptr())
            ajuda->group("Opções");
    }
}

namespace {

// The first group of the pattern in the text, or nothing.
bool achar(const std::string &texto, const char *padrao, std::smatch &m)
{
    // The pattern is compiled on each call and searched anywhere unless it anchors itself; m's
    // groups point into texto, so texto must stay alive while m is read.
    return std::regex_search(texto, m, std::regex(padrao));
}

} // namespace

std::string mensagemDeErro(const CLI::Error &e)
{
    // The Portuguese is built from the parser's English message text; when its wording does not
    // match a pattern, the branch falls back to a general sentence.
    const std::string t = e.what();
    std::smatch m;
    if (dynamic_cast<const CLI::RequiredError *>(&e)) {
        // rfind with position 0 is a starts-with test.
        if (t.rfind("A subcommand", 0) == 0 || t.rfind("Requires at least", 0) == 0)
            return "Falta o comando.";
        if (achar(t, "^(.+) is required$", m))
            return "Falta " + m[1].str() + ", que é obrigatório.";
        // Example: a message containing "[--a, --b]" gives "Escolha as opções permitidas entre
        // --a, --b.".
        if (achar(t, "\\[(.*)\\]", m))
            return "Escolha as opções permitidas entre " + m[1].str() + ".";
        return "Falta um argumento obrigatório.";
    }
    if (dynamic_cast<const CLI::ExtrasError *>(&e)) {
        if (achar(t, "not expected: (.*)$", m))
            return "Argumento não esperado: " + m[1].str();
        return "Há argumentos não esperados.";
    }
    if (dynamic_cast<const CLI::ValidationError *>(&e)) {
        // Example: "--mes: 13 not in {1,2}" gives "--mes: o valor 13 não é permitido; use um
        // destes: 1,2.".
        if (achar(t, "^([^:]+): (.*) not in \\{(.*)\\}", m))
            return m[1].str() + ": o valor " + m[2].str() + " não é permitido; use um destes: " + m[3].str() + ".";
        if (achar(t, "^([^:]+):", m))
            return m[1].str() + ": valor inválido.";
        return "Valor inválido.";
    }
    if (dynamic_cast<const CLI::ConversionError *>(&e)) {
        if (achar(t, "^The value (.*) is not an allowed value for (.*)$", m))
            return m[2].str() + ": o valor " + m[1].str() + " não é permitido.";
        // Example: "Could not convert: --ano = abc" gives "--ano: o valor abc não é um número
        // válido.".
        if (achar(t, "^Could not convert: (.*) = (.*)$", m))
            return m[1].str() + ": o valor " + m[2].str() + " não é um número válido.";
        if (achar(t, "^([^:]+):", m))
            return m[1].str() + ": valor inválido.";
        return "Valor inválido.";
    }
    if (dynamic_cast<const CLI::ArgumentMismatch *>(&e)) {
        // The first pattern takes the text before the first ": "; when it fails, the second takes
        // the word after "arguments to".
        if (achar(t, "^([^:]+): ", m) || achar(t, "arguments to (\\S+)", m))
            return m[1].str() + ": quantidade de valores errada (falta o valor ou há valores demais).";
        return "Quantidade de valores errada numa opção.";
    }
    if (dynamic_cast<const CLI::RequiresError *>(&e) || dynamic_cast<const CLI::ExcludesError *>(&e))
        return "Combinação de opções não permitida.";
    if (dynamic_cast<const CLI::FileError *>(&e))
        return "Arquivo não encontrado.";
    return "Linha de comando inválida.";
}

} // namespace kemst::cli
