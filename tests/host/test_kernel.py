"""The Jupyter kernel as a notebook drives it: installed, started with jupyter_client, fed
cells, asked for completion and inspection, interrupted."""

import base64
import os
import subprocess
import sys
import time

import pytest

jupyter_client = pytest.importorskip("jupyter_client")
pytest.importorskip("ipykernel")

TIMEOUT = 60


@pytest.fixture(scope="module")
def client(tmp_path_factory):
    prefix = tmp_path_factory.mktemp("jupyter")
    done = subprocess.run(
        [sys.executable, "-m", "norvex.kernel", "install", "--prefix", str(prefix)],
        capture_output=True,
        text=True,
    )
    assert done.returncode == 0, done.stderr
    saved = os.environ.get("JUPYTER_PATH")
    os.environ["JUPYTER_PATH"] = str(prefix / "share" / "jupyter")
    try:
        manager, kernel = jupyter_client.manager.start_new_kernel(
            kernel_name="norvex", startup_timeout=TIMEOUT
        )
        yield manager, kernel
        kernel.stop_channels()
        manager.shutdown_kernel(now=True)
    finally:
        if saved is None:
            del os.environ["JUPYTER_PATH"]
        else:
            os.environ["JUPYTER_PATH"] = saved


def run_cell(kernel, code: str):
    """The reply to `code` and the messages it published, by type."""
    message_id = kernel.execute(code)
    return reply_to(kernel, message_id), published_for(kernel, message_id)


def reply_to(kernel, message_id: str) -> dict:
    """The content of the shell reply to the request `message_id` (replies to requests made
    while the kernel started may come first)."""
    while True:
        reply = kernel.get_shell_msg(timeout=TIMEOUT)
        if reply["parent_header"].get("msg_id") == message_id:
            return reply["content"]


def published_for(kernel, message_id: str) -> dict[str, list]:
    """The contents published for the request `message_id` until it is done, by type."""
    published: dict[str, list] = {}
    while True:
        message = kernel.get_iopub_msg(timeout=TIMEOUT)
        if message["parent_header"].get("msg_id") != message_id:
            continue
        if message["msg_type"] == "status" and message["content"]["execution_state"] == "idle":
            break
        published.setdefault(message["msg_type"], []).append(message["content"])
    return published


def test_a_result_comes_as_text_and_tex(client):
    _, kernel = client
    reply, published = run_cell(kernel, "x^2 / 3")
    assert reply["status"] == "ok"
    (result,) = published["execute_result"]
    assert result["data"]["text/plain"] == "x ^ 2 / 3"
    assert result["data"]["text/latex"] == "$$\\frac{x^2}{3}$$"


def test_a_plot_comes_as_a_picture(client):
    pytest.importorskip("matplotlib")
    _, kernel = client
    _, published = run_cell(kernel, "Plot[Sin[x], {x, 0, 3}]")
    data = published["execute_result"][0]["data"]
    assert data["text/plain"] == "-Graphics-"
    assert base64.b64decode(data["image/png"]).startswith(b"\x89PNG")
    assert "<svg" in data["image/svg+xml"]


def test_cells_share_one_session_and_print_and_messages_stream(client):
    _, kernel = client
    run_cell(kernel, "kernelSquare[n_] := n^2")
    reply, published = run_cell(
        kernel, 'Print["seen"]; Message[Infinity::indet, q]; kernelSquare[5]'
    )
    assert reply["status"] == "ok"
    streams = {(item["name"], item["text"]) for item in published["stream"]}
    assert streams == {
        ("stdout", "seen\n"),
        ("stderr", "Infinity::indet: Indeterminate expression q encountered.\n"),
    }
    assert published["execute_result"][0]["data"]["text/plain"] == "25"


def test_quit_gives_a_fresh_session(client):
    _, kernel = client
    run_cell(kernel, "kernelValue = 1")
    _, published = run_cell(kernel, "Quit[]")
    assert "fresh" in published["stream"][0]["text"]
    _, published = run_cell(kernel, "kernelValue")
    assert published["execute_result"][0]["data"]["text/plain"] == "kernelValue"


def test_a_syntax_error_is_an_error_reply_with_the_caret(client):
    _, kernel = client
    reply, published = run_cell(kernel, "f[x]] + 1")
    assert reply["status"] == "error"
    assert reply["ename"] == "SyntaxError"
    assert reply["traceback"][-2:] == ["f[x]] + 1", "    ^"]
    assert published["error"][0]["evalue"] == reply["evalue"]


def test_help_in_a_cell(client):
    _, kernel = client
    _, published = run_cell(kernel, "?Sin")
    assert published["stream"][0]["text"].startswith("Sin[z]: the sine of z")


def test_completion_and_inspection(client):
    _, kernel = client
    reply = reply_to(kernel, kernel.complete("x = StringJ", 11))
    assert (reply["matches"], reply["cursor_start"], reply["cursor_end"]) == (
        ["StringJoin"],
        4,
        11,
    )
    reply = reply_to(kernel, kernel.inspect("Sin[x]", 2))
    assert reply["found"] is True
    assert (
        "Attributes[Sin] = {Listable, NumericFunction, Protected}" in (reply["data"]["text/plain"])
    )
    assert reply_to(kernel, kernel.inspect("nothingDefinedHere", 3))["found"] is False


@pytest.mark.parametrize(
    "code, status", [("f[x,", "incomplete"), ("f[x]", "complete"), ("f[x]]", "invalid")]
)
def test_whether_a_cell_is_complete(client, code, status):
    _, kernel = client
    assert reply_to(kernel, kernel.is_complete(code))["status"] == status


def test_an_interrupt_aborts_the_cell_and_the_kernel_goes_on(client):
    manager, kernel = client
    message_id = kernel.execute("While[True, 1]")
    # the interrupt has to arrive while the loop runs
    while True:
        message = kernel.get_iopub_msg(timeout=TIMEOUT)
        if message["parent_header"].get("msg_id") == message_id:
            if message["msg_type"] == "execute_input":
                break
    time.sleep(0.5)
    manager.interrupt_kernel()
    assert reply_to(kernel, message_id)["status"] == "ok"
    aborted = published_for(kernel, message_id)
    assert aborted["execute_result"][0]["data"]["text/plain"] == "$Aborted"
    _, published = run_cell(kernel, "1 + 1")
    assert published["execute_result"][0]["data"]["text/plain"] == "2"


def test_a_huge_result_comes_whole_and_the_kernel_goes_on(client):
    _, kernel = client
    _, published = run_cell(kernel, "Range[10^5]")
    text = published["execute_result"][0]["data"]["text/plain"]
    # 488895 digits, 99999 separators ", " and the braces
    assert (len(text), text[:10], text[-15:]) == (688895, "{1, 2, 3, ", " 99999, 100000}")
    _, published = run_cell(kernel, "1 + 1")
    assert published["execute_result"][0]["data"]["text/plain"] == "2"


def test_a_cell_past_the_memory_cap_is_aborted_and_the_kernel_goes_on(client):
    _, kernel = client
    reply, published = run_cell(
        kernel, '$MaxMemory = MemoryInUse[] + 10^8; s = "a"; While[True, s = s <> s]'
    )
    assert reply["status"] == "ok"
    assert published["stream"][0]["text"].startswith("General::nomem: The current computation")
    assert published["execute_result"][0]["data"]["text/plain"] == "$Aborted"
    _, published = run_cell(kernel, "$MaxMemory = Infinity; StringLength[s] > 1000")
    assert published["execute_result"][0]["data"]["text/plain"] == "True"


def test_a_restarted_kernel_has_a_fresh_session(client):
    manager, kernel = client
    run_cell(kernel, "beforeRestart = 1")
    manager.restart_kernel(now=True)
    kernel.wait_for_ready(timeout=TIMEOUT)
    _, published = run_cell(kernel, "{beforeRestart, 1 + 1}")
    assert published["execute_result"][0]["data"]["text/plain"] == "{beforeRestart, 2}"


def test_without_the_graphics_renderer_a_plot_is_text(monkeypatch):
    pytest.importorskip("matplotlib")
    from norvex.kernel.kernel import result_data
    from norvex.session import Session

    session = Session()
    plot = session.evaluate("Plot[x, {x, 0, 1}]")
    # an absent module: importing it raises ImportError
    monkeypatch.setitem(sys.modules, "norvex.graphics.render", None)
    assert result_data(session, plot) == {"text/plain": "-Graphics-"}
    assert plot._repr_png_() is None
