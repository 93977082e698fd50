#!/usr/bin/python3
"""Checks JSON event streams against docs/json-stream.schema.json.

    check-json-stream.py [--schema FILE] FILE...      each file a stream ('-' reads standard input)
    check-json-stream.py [--schema FILE] -- COMMAND... the standard output of COMMAND, which may end
                                                      with status 0 or 101 (a run with failing cases)

Every line must be one JSON object (no member named twice) that the schema
accepts. Uses Debian's python3-jsonschema; run it with /usr/bin/python3.
Exits with 1 and names each rejected line when one is rejected.
"""
import json
import pathlib
import subprocess
import sys

import jsonschema

SCHEMA = pathlib.Path(__file__).resolve().parent.parent / "docs" / "json-stream.schema.json"


def no_repeated_names(pairs):
    names = [name for name, _ in pairs]
    repeated = {name for name in names if names.count(name) > 1}
    if repeated:
        raise ValueError("member named twice: " + ", ".join(sorted(repeated)))
    return dict(pairs)


def check(validator, where, data):
    faults = 0
    for number, line in enumerate(data.split(b"\n"), 1):
        if not line and number == data.count(b"\n") + 1:
            break  # the line feed that ends the last line
        try:
            event = json.loads(line.decode("utf-8"), object_pairs_hook=no_repeated_names)
            validator.validate(event)
        except (ValueError, jsonschema.ValidationError) as fault:
            reason = fault.message if isinstance(fault, jsonschema.ValidationError) else str(fault)
            print(f"{where}:{number}: {reason}\n    {line.decode('utf-8', 'replace')}", file=sys.stderr)
            faults += 1
    return faults


def main(args):
    schema_path = SCHEMA
    if args[:1] == ["--schema"]:
        schema_path, args = pathlib.Path(args[1]), args[2:]
    schema = json.loads(schema_path.read_text(encoding="utf-8"))
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    streams = []
    if args[:1] == ["--"]:
        ran = subprocess.run(args[1:], stdout=subprocess.PIPE, check=False)
        if ran.returncode not in (0, 101):
            print(f"check-json-stream: {' '.join(args[1:])} ended with status {ran.returncode}", file=sys.stderr)
            return 1
        if not ran.stdout:
            print(f"check-json-stream: {' '.join(args[1:])} printed nothing", file=sys.stderr)
            return 1
        streams.append((args[1], ran.stdout))
    else:
        for name in args:
            streams.append((name, sys.stdin.buffer.read() if name == "-" else pathlib.Path(name).read_bytes()))
    faults = sum(check(validator, where, data) for where, data in streams)
    lines = sum(data.count(b"\n") for _, data in streams)
    if faults:
        print(f"check-json-stream: {faults} line(s) rejected", file=sys.stderr)
        return 1
    print(f"check-json-stream: {lines} line(s), each an event of {schema.get('title', schema_path.name)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
