#!/usr/bin/python3
"""Checks a JSON document against one schema of an OpenAPI description.

    check_openapi.py OPENAPI.yaml SCHEMA_NAME DOCUMENT.json

Covers what the Chat Completions schemas use: $ref, allOf, anyOf, oneOf, type
(also lists of types and nullable), enum, const, required, properties,
additionalProperties, items, minItems. Prints the problems found and exits
with 1 when there are any.
"""

import json
import sys

import yaml

TYPES = {
    "object": lambda v: isinstance(v, dict),
    "array": lambda v: isinstance(v, list),
    "string": lambda v: isinstance(v, str),
    "boolean": lambda v: isinstance(v, bool),
    "integer": lambda v: isinstance(v, int) and not isinstance(v, bool),
    "number": lambda v: isinstance(v, (int, float)) and not isinstance(v, bool),
    "null": lambda v: v is None,
}


def problems(api, schema, value, where):
    if "$ref" in schema:
        name = schema["$ref"].split("/")[-1]
        return problems(api, api["components"]["schemas"][name], value, where)
    found = []
    for part in schema.get("allOf", []):
        found += problems(api, part, value, where)
    for key in ("anyOf", "oneOf"):
        if key in schema:
            options = [problems(api, option, value, where) for option in schema[key]]
            if all(options):
                found.append("%s: matches none of %s: %s" % (where, key, min(options, key=len)))
    kinds = schema.get("type")
    if kinds is not None:
        kinds = kinds if isinstance(kinds, list) else [kinds]
        if schema.get("nullable"):
            kinds = kinds + ["null"]
        if not any(TYPES[kind](value) for kind in kinds):
            return found + ["%s: expected %s, got %r" % (where, "/".join(kinds), type(value).__name__)]
    if "enum" in schema and value not in schema["enum"]:
        found.append("%s: %r not in %r" % (where, value, schema["enum"]))
    if "const" in schema and value != schema["const"]:
        found.append("%s: %r is not %r" % (where, value, schema["const"]))
    if isinstance(value, dict):
        for name in schema.get("required", []):
            if name not in value:
                found.append("%s: missing %s" % (where, name))
        properties = schema.get("properties", {})
        for name, member in value.items():
            if name in properties:
                found += problems(api, properties[name], member, where + "." + name)
            elif isinstance(schema.get("additionalProperties"), dict):
                found += problems(api, schema["additionalProperties"], member, where + "." + name)
    if isinstance(value, list):
        if len(value) < schema.get("minItems", 0):
            found.append("%s: fewer than %d items" % (where, schema["minItems"]))
        if "items" in schema:
            for index, item in enumerate(value):
                found += problems(api, schema["items"], item, "%s[%d]" % (where, index))
    return found


def main():
    api_path, schema_name, document_path = sys.argv[1:4]
    with open(api_path, encoding="utf-8") as file:
        api = yaml.load(file, Loader=getattr(yaml, "CSafeLoader", yaml.SafeLoader))
    with open(document_path, encoding="utf-8") as file:
        document = json.load(file)
    found = problems(api, api["components"]["schemas"][schema_name], document, schema_name)
    for problem in found:
        print(problem)
    sys.exit(1 if found else 0)


if __name__ == "__main__":
    main()
