#!/usr/bin/python3
"""Cuts one schema out of an OpenAPI description, together with every schema it
refers to (transitively), into a small OpenAPI document that check_openapi.py
reads like the whole description.

    cut_openapi_schema.py OPENAPI.yaml SCHEMA_NAME ORIGIN > FIXTURE.yaml

ORIGIN says where OPENAPI.yaml comes from; it goes into the fixture's first
lines, with the command that made it.
"""

import sys

import yaml


def referenced_schemas(schemas, name):
    """The schema and those it refers to, in the order they are first met."""
    found = [name]

    def walk(value):
        if isinstance(value, dict):
            for key, member in value.items():
                if key == "$ref":
                    prefix = "#/components/schemas/"
                    if not member.startswith(prefix):
                        sys.exit("reference outside the schemas: %s" % member)
                    target = member[len(prefix):]
                    if target not in found:
                        found.append(target)
                        walk(schemas[target])
                else:
                    walk(member)
        elif isinstance(value, list):
            for item in value:
                walk(item)

    walk(schemas[name])
    return found


def main():
    api_path, name, origin = sys.argv[1:4]
    with open(api_path, encoding="utf-8") as file:
        api = yaml.load(file, Loader=getattr(yaml, "CSafeLoader", yaml.SafeLoader))
    schemas = api["components"]["schemas"]
    cut = {
        "openapi": api["openapi"],
        "info": {"title": api["info"]["title"], "version": api["info"]["version"]},
        "components": {"schemas": {n: schemas[n] for n in referenced_schemas(schemas, name)}},
    }
    print("# Cut from %s (spec version %s):" % (origin, api["info"]["version"]))
    print("# %s and every schema it refers to, transitively, unchanged, made with" % name)
    print("#   tests/support/cut_openapi_schema.py openai-openapi.yaml %s '%s'" % (name, origin))
    sys.stdout.write(yaml.safe_dump(cut, sort_keys=False, allow_unicode=True, width=120))


if __name__ == "__main__":
    main()
