#!/usr/bin/python3
"""The show's page in headless Chromium (SwiftShader WebGL), from a static folder
served on 127.0.0.1: the setup form, the show on a fixed step against the Linux
golden frames, sound, Escape, and the messages for missing or damaged data.

Run by `make test-web`:  web_test.py --site build-web/site --frames docs/frames
Every wait is on a condition with a deadline; nothing sleeps for correctness.
"""

import argparse
import base64
import functools
import http.server
import json
import os
import shutil
import socketserver
import statistics
import sys
import tempfile
import threading
import time
import unittest

from selenium import webdriver
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

ARGS = None

# The setup dialog's template: control id, kind as the page names it, text,
# and the rectangle in dialog units (x, y, width, height).
TEMPLATE = [
    (1, 'default', 'OK', (7, 162, 50, 14)),
    (2, 'button', 'Cancel', (121, 162, 50, 14)),
    (-1, 'group', 'Screen setup', (7, 7, 164, 99)),
    (1000, 'list', None, (13, 17, 148, 53)),
    (-1, 'static', 'Current selected screenmode:', (14, 73, 95, 8)),
    (1004, 'static', None, (14, 82, 145, 8)),
    (1003, 'check', 'Windowed', (17, 94, 50, 10)),
    (1005, 'check', 'Default screenmode', (81, 94, 79, 10)),
    (-1, 'group', 'Sound setup', (7, 106, 164, 25)),
    (1001, 'check', 'Nosound', (64, 115, 45, 10)),
    (-1, 'group', 'General setup', (7, 131, 164, 25)),
    (1002, 'check', 'Loop forever', (64, 141, 56, 10)),
    (1006, 'button', 'Change MP3!', (63, 162, 50, 14)),
]
DISABLED = {1002, 1006}
OK, WINDOWED, NO_SOUND, MODE_LIST = 1, 1003, 1001, 1000

# Frames of the show on a fixed step of 60 fps at 320x240, against the
# capturer's frames of the same times (docs/frames). SwiftShader rasterises a
# little differently from llvmpipe (edges, texture filtering): the mean
# difference per channel and the share of pixels off by more than 48 are
# bounded per frame by what was measured here, with room to spare.
FRAMES = [
    # show ms, golden,                           mean diff, share off
    (8000, '08000_spiral', 4.0, 0.05),
    (20100, '20100_box_sphere_hexagon', 4.0, 0.05),
    (35000, '35000_twist', 4.0, 0.05),
    (48100, '48100_blob', 4.0, 0.05),
    (56000, '56000_torus', 4.0, 0.05),
]

# Scenes by show time, for the frame times.
SCENES = [(0, 17000, 'spiral'), (17000, 23000, 'box sphere + hexagon'), (23000, 30000, 'hair'),
          (30000, 38000, 'twist'), (38000, 44000, 'beam'), (44000, 51000, 'blob and fly'),
          (51000, 61000, 'torus')]

STATS_JS = """
// Mean brightness, and against a reference: mean difference per channel and
// the share of pixels off by more than 48 in some channel.
window.showStats = async function (url, referenceUrl) {
  function load(source) {
    return new Promise(function (resolve, reject) {
      var image = new Image();
      image.onload = function () { resolve(image); };
      image.onerror = reject;
      image.src = source;
    });
  }
  function pixels(image) {
    var c = document.createElement('canvas');
    c.width = image.width; c.height = image.height;
    var g = c.getContext('2d');
    g.drawImage(image, 0, 0);
    return g.getImageData(0, 0, c.width, c.height).data;
  }
  var a = pixels(await load(url));
  var sum = 0;
  for (var i = 0; i < a.length; i += 4) sum += a[i] + a[i + 1] + a[i + 2];
  var result = { brightness: sum / (a.length / 4 * 3), size: a.length / 4 };
  if (referenceUrl) {
    var b = pixels(await load(referenceUrl));
    if (b.length !== a.length) return Object.assign(result, { sizeMismatch: true });
    var diff = 0, off = 0;
    for (var j = 0; j < a.length; j += 4) {
      var worst = 0;
      for (var k = 0; k < 3; ++k) {
        var d = Math.abs(a[j + k] - b[j + k]);
        diff += d;
        if (d > worst) worst = d;
      }
      if (worst > 48) ++off;
    }
    result.meanDiff = diff / (a.length / 4 * 3);
    result.shareOff = off / (a.length / 4);
  }
  return result;
};
"""


class Site:
    """A copy of the page's folder served on 127.0.0.1 at a free port."""

    def __init__(self, change=None):
        self.folder = tempfile.mkdtemp(prefix='show-site-')
        shutil.copytree(ARGS.site, self.folder, dirs_exist_ok=True)
        shutil.copytree(ARGS.frames, os.path.join(self.folder, 'golden'), dirs_exist_ok=True)
        if change:
            change(self.folder)
        handler = functools.partial(QuietHandler, directory=self.folder)
        self.server = socketserver.ThreadingTCPServer(('127.0.0.1', 0), handler)
        self.server.daemon_threads = True
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.url = 'http://127.0.0.1:%d/index.html' % self.server.server_address[1]

    def close(self):
        self.server.shutdown()
        self.server.server_close()
        shutil.rmtree(self.folder, ignore_errors=True)


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def browser():
    options = webdriver.ChromeOptions()
    for argument in ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-sandbox',
                     '--autoplay-policy=no-user-gesture-required', '--window-size=1024,768',
                     '--disable-background-timer-throttling', '--disable-renderer-backgrounding']:
        options.add_argument(argument)
    options.set_capability('goog:loggingPrefs', {'browser': 'ALL'})
    driver = webdriver.Chrome(options=options)
    driver.set_script_timeout(60)
    return driver


class PageCase(unittest.TestCase):
    """One browser for the case; each test opens a page of its own."""

    @classmethod
    def setUpClass(cls):
        cls.driver = browser()

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()

    def open(self, site, query=''):
        self.driver.get(site.url + ('?' + query if query else ''))
        self.driver.get_log('browser')  # drop what an earlier page left
        self.wait(lambda d: d.execute_script("return document.querySelectorAll('#setup .control').length") > 0,
                  60, 'the setup form')

    def wait(self, condition, seconds, what):
        try:
            return WebDriverWait(self.driver, seconds, poll_frequency=0.2).until(condition)
        except Exception:
            self.fail('waited %d s for %s; page says %r; console: %s' % (
                seconds, what, self.status(), json.dumps(self.console()[-10:])))

    def status(self):
        return self.driver.find_element(By.ID, 'status').text

    def console(self):
        return [entry['message'] for entry in self.driver.get_log('browser')]

    def page(self, expression):
        return self.driver.execute_script('return showPage.' + expression)

    def control(self, control_id):
        return self.driver.find_element(By.CSS_SELECTOR, '#setup [data-id="%d"]' % control_id)

    def tick(self, control_id):
        self.control(control_id).find_element(By.TAG_NAME, 'input').click()
        self.wait(lambda d: self.control(control_id).find_element(By.TAG_NAME, 'input').is_selected(), 10,
                  'box %d to be ticked' % control_id)

    def start(self, ticks=()):
        for control_id in ticks:
            self.tick(control_id)
        self.control(OK).click()

    def unhandled(self, console):
        return [line for line in console if 'Uncaught' in line or 'Unhandled' in line]


class SetupForm(PageCase):
    def setUp(self):
        self.site = Site()

    def tearDown(self):
        self.site.close()

    def test_the_form_lays_out_the_templates_controls_and_offers_the_modes(self):
        self.open(self.site, 'mode=320x240')
        client = self.driver.find_element(By.CSS_SELECTOR, '#setup .client')
        self.assertEqual((client.size['width'], client.size['height']), (179 * 6 // 4, 183 * 13 // 8))
        origin = client.location
        controls = self.driver.find_elements(By.CSS_SELECTOR, '#setup .control')
        self.assertEqual(len(controls), len(TEMPLATE))
        for element, (control_id, kind, text, (x, y, w, h)) in zip(controls, TEMPLATE):
            with self.subTest(control=text or control_id):
                self.assertEqual(int(element.get_attribute('data-id')), control_id)
                self.assertEqual(element.get_attribute('data-kind'), kind)
                if text is not None:
                    self.assertEqual(element.text.strip(), text)
                box = (element.location['x'] - origin['x'], element.location['y'] - origin['y'],
                       element.size['width'], element.size['height'])
                self.assertEqual(box, (x * 6 // 4, y * 13 // 8, w * 6 // 4, h * 13 // 8))
                enabled = 'disabled' not in (element.get_attribute('class') or '')
                self.assertEqual(enabled, control_id not in DISABLED)
        items = [row.text for row in self.control(MODE_LIST).find_elements(By.TAG_NAME, 'div')]
        self.assertEqual(items[:6], ['%s 32bpp 0hz (Browser)' % size for size in
                                     ['320x240', '640x480', '800x600', '1024x768', '1280x720', '1920x1080']])
        self.assertEqual(len(items), 7, 'and the screen\'s own size')
        self.assertEqual(self.control(1004).text, items[0])
        # A click on a mode selects it and the label follows, through the dialog procedure.
        self.control(MODE_LIST).find_elements(By.TAG_NAME, 'div')[2].click()
        self.wait(lambda d: self.control(1004).text == items[2], 10, 'the label to follow the list')

    def test_cancel_ends_the_program_without_a_show(self):
        self.open(self.site)
        self.control(2).click()
        self.wait(lambda d: self.page('ended'), 30, 'the program to end')
        self.assertEqual(self.page('frames.length'), 0)
        self.assertEqual(self.unhandled(self.console()), [])


class ShowOnFixedStep(PageCase):
    """The whole run once: loading, frames at exact times, sound, Escape."""

    def setUp(self):
        self.site = Site()

    def tearDown(self):
        self.site.close()

    def test_the_show_loads_plays_its_scenes_with_sound_and_ends_on_escape(self):
        grab = ','.join(str(t) for t, *_ in FRAMES)
        self.open(self.site, 'fps=60&mode=320x240&grab=' + grab)
        self.driver.execute_script(STATS_JS)
        self.start([WINDOWED])

        # The loading picture dims: each present of the loading screen darker than the one before.
        self.wait(lambda d: self.page('firstShowFrameAt') is not None, 120, 'the first frame of the show')
        loading = self.page('loading')
        self.assertGreaterEqual(len(loading), 8)
        self.assertGreater(loading[0], 20, 'the loading picture shows')
        for earlier, later in zip(loading[:7], loading[1:8]):
            self.assertLess(later, earlier)
        first_frame_ms = self.page('firstShowFrameAt') - self.page('okAt')

        # Sound: the audio context runs and the analyser hears the music.
        heard = self.driver.execute_async_script("""
          var done = arguments[arguments.length - 1];
          var audio = Module.showAudio;
          if (!audio) return done(null);
          var start = audio.context.currentTime, data = new Uint8Array(audio.analyser.fftSize), peak = 0;
          var t0 = performance.now();
          (function listen() {
            audio.analyser.getByteTimeDomainData(data);
            for (var i = 0; i < data.length; ++i) peak = Math.max(peak, Math.abs(data[i] - 128));
            if (peak > 4 && audio.context.currentTime - start > 0.5) return done([peak, audio.context.state]);
            if (performance.now() - t0 > 20000) return done([peak, audio.context.state, 'timeout']);
            setTimeout(listen, 50);
          })();""")
        self.assertIsNotNone(heard, 'the page exposes its audio (Module.showAudio)')
        self.assertEqual(heard[1], 'running')
        self.assertGreater(heard[0], 4, 'the analyser sees signal')

        last = FRAMES[-1][0]
        self.wait(lambda d: str(last) in self.page('grabs'), 900, 'the frame at %d ms' % last)
        grabs = self.page('grabs')
        seen = []
        for t, golden, mean_limit, share_limit in FRAMES:
            with self.subTest(frame=golden):
                stats = self.driver.execute_async_script(
                    'var done = arguments[arguments.length - 1];'
                    'showStats(arguments[0], arguments[1]).then(done, function (e) { done(String(e)); });',
                    grabs[str(t)], 'golden/%s.png' % golden)
                print('frame %6d ms %-28s brightness %5.1f  mean diff %5.2f  share off by >48 %.4f' % (
                    t, golden, stats['brightness'], stats['meanDiff'], stats['shareOff']), file=sys.stderr)
                self.assertGreater(stats['brightness'], 3, 'not black')
                self.assertLess(stats['brightness'], 250, 'not white')
                self.assertLessEqual(stats['meanDiff'], mean_limit)
                self.assertLessEqual(stats['shareOff'], share_limit)
                self.assertNotIn(grabs[str(t)], seen, 'different from the other scenes')
                seen.append(grabs[str(t)])
        if ARGS.screenshot:
            with open(ARGS.screenshot, 'wb') as out:
                out.write(base64.b64decode(grabs[str(FRAMES[-1][0])].split(',', 1)[1]))

        # Frame times per scene on the fixed step: the time between presents.
        frames = self.page('frames')
        for start, end, name in SCENES:
            gaps = [b[1] - a[1] for a, b in zip(frames, frames[1:]) if start <= b[0] < end]
            if gaps:
                print('scene %-22s median frame time %5.1f ms over %d frames' % (
                    name, statistics.median(gaps), len(gaps)), file=sys.stderr)
        print('from OK to the first frame of the show: %.0f ms' % first_frame_ms, file=sys.stderr)

        self.driver.find_element(By.TAG_NAME, 'body').send_keys(Keys.ESCAPE)
        self.wait(lambda d: self.page('ended'), 60, 'Escape to end the show')
        self.assertEqual(self.status(), 'The show has ended.')
        self.assertEqual(self.page('boxes'), [])
        self.assertEqual(self.unhandled(self.console()), [])


def remove(name):
    return lambda folder: os.remove(os.path.join(folder, name))


def damage(name):
    def change(folder):
        path = os.path.join(folder, name)
        with open(path, 'r+b') as f:
            data = bytearray(f.read())
            for i in range(64, len(data), 97):
                data[i] ^= 0x5A
            f.seek(0)
            f.write(data)
    return change


def replace(name, data):
    def change(folder):
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(data)
    return change


class BadData(PageCase):
    """Missing or damaged data gets the show's own messages, as boxes on the page."""

    CASES = [
        # what,                 change,                          ticks,              caption,       text
        ('archive missing', remove('megadata.rar'), [WINDOWED, NO_SOUND], 'Error!', 'Error loading effect!'),
        ('archive damaged', damage('megadata.rar'), [WINDOWED, NO_SOUND], 'Error!', 'Error loading effect!'),
        ('music missing', remove('musik.mp3'), [WINDOWED], 'Sound Error', None),
        ('music not MP3', replace('musik.mp3', b'not an mp3 file\n' * 64), [WINDOWED], 'Sound Error', None),
    ]

    def test_each_fault_gets_its_message(self):
        for what, change, ticks, caption, text in self.CASES:
            with self.subTest(what):
                site = Site(change)
                try:
                    self.open(site)
                    self.start(ticks)
                    self.wait(lambda d: self.page('boxes.length') > 0, 120, 'a message box')
                    box = self.page('boxes')[0]
                    print('%-16s -> %s: %s' % (what, box['caption'], box['text']), file=sys.stderr)
                    self.assertEqual(box['caption'], caption)
                    if text:
                        self.assertEqual(box['text'], text)
                    shown = self.driver.find_element(By.CSS_SELECTOR, '.modal.box')
                    self.assertIn(box['text'], shown.text)
                    shown.find_element(By.TAG_NAME, 'button').click()
                    self.wait(lambda d: self.page('ended'), 60, 'the program to end after the box')
                    self.assertEqual(self.unhandled(self.console()), [])
                finally:
                    site.close()


def main():
    global ARGS
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--site', required=True, help='the page folder (build-web/site)')
    parser.add_argument('--frames', required=True, help='the golden frames (docs/frames)')
    parser.add_argument('--screenshot', help='write the torus frame here as PNG (docs/web_scene.png)')
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == '__main__':
    main()
