#!/usr/bin/python3
"""A fake OpenAI-compatible Chat Completions server for the tests.

    fake_chat_server.py --script SCRIPT.json --record-dir DIR --port-file FILE

Binds 127.0.0.1 on a free port and writes the port number to FILE once it
listens. Every POST is recorded as DIR/request-NNN.json (the body as received)
and DIR/request-NNN.meta.json ({"method", "path", "headers"} with lower-case
header names), NNN counting from 001.

SCRIPT.json is a list of answers, used one per request in order; when the list
runs out the last answer repeats. Each answer is an object with:
  "status":  HTTP status, default 200
  "headers": extra response headers, e.g. {"Retry-After": "1"}
  "delay":   seconds to wait before answering
  "endless": true for a body that never ends (chunks of blanks until the
             client hangs up)
and at most one of:
  "content": a completion with one choice whose message content is this
             (a string, or null for a message without text)
  "error":   {"error": {"message": <this>, "type": "invalid_request_error"}}
  "body":    any JSON value, sent as it is (e.g. {"choices": []})
  "raw":     text sent as it is (e.g. a malformed body)
Without any of them the answer is a completion with content "".
"""

import argparse
import json
import os
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def completion(content):
    return {
        "id": "chatcmpl-fake",
        "object": "chat.completion",
        "created": int(time.time()),
        "model": "fake-model",
        "choices": [
            {
                "index": 0,
                "message": {"role": "assistant", "content": content, "refusal": None},
                "finish_reason": "stop",
                "logprobs": None,
            }
        ],
        "usage": {"prompt_tokens": 1, "completion_tokens": 1, "total_tokens": 2},
    }


def answer_body(answer):
    if "raw" in answer:
        return answer["raw"].encode("utf-8")
    if "body" in answer:
        value = answer["body"]
    elif "error" in answer:
        value = {"error": {"message": answer["error"], "type": "invalid_request_error", "code": None}}
    else:
        value = completion(answer.get("content", ""))
    return json.dumps(value, ensure_ascii=False).encode("utf-8")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--script", required=True)
    parser.add_argument("--record-dir", required=True)
    parser.add_argument("--port-file", required=True)
    options = parser.parse_args()

    with open(options.script, encoding="utf-8") as file:
        answers = json.load(file)
    lock = threading.Lock()
    counter = [0]

    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            body = self.rfile.read(length)
            with lock:
                counter[0] += 1
                number = counter[0]
            stem = os.path.join(options.record_dir, "request-%03d" % number)
            with open(stem + ".json", "wb") as file:
                file.write(body)
            meta = {
                "method": "POST",
                "path": self.path,
                "headers": {name.lower(): value for name, value in self.headers.items()},
            }
            with open(stem + ".meta.json", "w", encoding="utf-8") as file:
                json.dump(meta, file, ensure_ascii=False)

            answer = answers[min(number, len(answers)) - 1] if answers else {}
            if answer.get("delay"):
                time.sleep(answer["delay"])
            if answer.get("endless"):
                self.send_endless(answer)
                return
            payload = answer_body(answer)
            try:
                self.send_response(answer.get("status", 200))
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(payload)))
                for name, value in answer.get("headers", {}).items():
                    self.send_header(name, value)
                self.end_headers()
                self.wfile.write(payload)
            except (BrokenPipeError, ConnectionResetError):
                pass  # the client gave up waiting

        def send_endless(self, answer):
            chunk = b" " * 65536
            try:
                self.send_response(answer.get("status", 200))
                self.send_header("Content-Type", "application/json")
                self.send_header("Transfer-Encoding", "chunked")
                self.end_headers()
                while True:
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(chunk), chunk))
            except (BrokenPipeError, ConnectionResetError):
                pass  # the client hung up

        def log_message(self, *args):
            pass

    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    port_file_partial = options.port_file + ".partial"
    with open(port_file_partial, "w") as file:
        file.write(str(server.server_address[1]))
    os.rename(port_file_partial, options.port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
