#!/usr/bin/env python3
"""Validates the document a kemst --json run wrote against the schema of its command.

    validar_json.py PASTA_DOS_ESQUEMAS ESQUEMA < documento.json

ESQUEMA is a file name of the folder (verificar.schema.json, comum.schema.json, ...); every
schema of the folder is loaded, so their references to one another resolve without any
download. Exit 0 when the document is valid; 1 with every error on standard error; 2 when
the document is not JSON at all.
"""
import json
import pathlib
import sys

import jsonschema
from referencing import Registry, Resource


def main():
    pasta = pathlib.Path(sys.argv[1])
    registro = Registry()
    esquemas = {}
    for arquivo in sorted(pasta.glob("*.schema.json")):
        esquema = json.loads(arquivo.read_text(encoding="utf-8"))
        jsonschema.Draft202012Validator.check_schema(esquema)
        esquemas[arquivo.name] = esquema
        registro = registro.with_resource(esquema["$id"], Resource.from_contents(esquema))
    try:
        documento = json.load(sys.stdin)
    except json.JSONDecodeError as e:
        print(f"não é JSON: {e}", file=sys.stderr)
        return 2
    validador = jsonschema.Draft202012Validator(esquemas[sys.argv[2]], registry=registro)
    erros = sorted(validador.iter_errors(documento), key=lambda e: list(e.absolute_path))
    for e in erros:
        caminho = "/".join(str(p) for p in e.absolute_path)
        print(f"{caminho}: {e.message}", file=sys.stderr)
    return 1 if erros else 0


if __name__ == "__main__":
    sys.exit(main())
