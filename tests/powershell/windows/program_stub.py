#!/usr/bin/env python3
# Stands in for a Windows program (dism.exe, sfc.exe, winsat.exe...) under its own name: answers from
# <machine>/programs/<name>.json of the sample machine ($VYN_WINDOWS_MACHINE), a list of answers
#   {"arguments": [...], "exitCode": N, "stdout": TEXT, "stderr": TEXT, "encoding": "utf-8" | "utf-16-le"}
# of which the first whose "arguments" equal the program's (ignoring case; an answer without "arguments"
# takes any) is given: its texts written in the encoding the real program writes them in when its output is
# redirected (SFC writes UTF-16), with Windows' line breaks; a machine without the file answers from the machine
# it is based on ("basedOn" of its environment.json). A call without an answer is an error (exit 1).
# Every call is appended to $VYN_WINDOWS_CALLS as {"command": NAME, "arguments": [...]}.
import json
import os
import sys


def main():
    name = os.path.basename(sys.argv[0]).lower()
    arguments = sys.argv[1:]
    log = os.environ.get('VYN_WINDOWS_CALLS')
    if log:
        with open(log, 'a', encoding='utf-8') as calls:
            calls.write(json.dumps({'command': name, 'arguments': arguments}) + '\n')
    answers = []
    folder = os.environ['VYN_WINDOWS_MACHINE']
    for _ in range(8):  # the machine's own answers, then those of the machine it is based on
        path = os.path.join(folder, 'programs', name + '.json')
        if os.path.isfile(path):
            with open(path, encoding='utf-8') as answer_file:
                answers = json.load(answer_file)
            break
        settings = {}
        if os.path.isfile(os.path.join(folder, 'environment.json')):
            with open(os.path.join(folder, 'environment.json'), encoding='utf-8') as settings_file:
                settings = json.load(settings_file)
        if 'basedOn' not in settings:
            break
        folder = os.path.join(os.path.dirname(folder), settings['basedOn'])
    for answer in answers:
        expected = answer.get('arguments')
        if expected is not None and [a.lower() for a in expected] != [a.lower() for a in arguments]:
            continue
        encoding = answer.get('encoding', 'utf-8')
        for stream, key in ((sys.stdout.buffer, 'stdout'), (sys.stderr.buffer, 'stderr')):
            text = answer.get(key, '')
            if text:
                stream.write(text.replace('\r\n', '\n').replace('\n', '\r\n').encode(encoding))
                stream.flush()
        return int(answer.get('exitCode', 0))
    sys.stderr.write('%s: the sample machine has no answer for %s\n' % (name, ' '.join(arguments)))
    return 1


if __name__ == '__main__':
    sys.exit(main())
