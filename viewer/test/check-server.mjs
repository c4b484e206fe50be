// Checks what kovex view --serve answers besides the page: HEAD of the page,
// a 404 for any other path, a 405 for other methods, a 400 for what is no
// HTTP request and a 431 for a request head larger than it reads.
//
//   node check-server.mjs URL
import { connect } from 'node:net';

const url = process.argv[2];
let failed = 0;
let passed = 0;
async function expect(name, request, status) {
  const answer = await fetch(request.url, { method: request.method });
  const ok = answer.status === status;
  if (ok) ++passed;
  else ++failed;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}: ${answer.status}`);
}
await expect('HEAD of the page', { url, method: 'HEAD' }, 200);
await expect('another path', { url: new URL('/etc/passwd', url).href, method: 'GET' }, 404);
await expect('a path beside the page', { url: new URL('/index.html/../x', url).href, method: 'GET' }, 404);
await expect('POST', { url, method: 'POST' }, 405);
// The status line answered to raw bytes.
function rawStatus(bytes) {
  return new Promise((resolve, reject) => {
    const socket = connect(Number(new URL(url).port), '127.0.0.1', () => socket.end(bytes));
    let answer = '';
    socket.setTimeout(20000, () => socket.destroy(new Error('no answer')));
    socket.on('data', (data) => { answer += data; });
    socket.on('end', () => resolve(answer.split('\r\n')[0]));
    socket.on('error', reject);
  });
}
for (const [name, bytes, status] of [
  ['no HTTP request', 'HELLO\r\n\r\n', '400'],
  ['a request head too large', `GET / HTTP/1.1\r\nX: ${'a'.repeat(20000)}\r\n\r\n`, '431'],
]) {
  const line = await rawStatus(bytes);
  const ok = line.split(' ')[1] === status;
  if (ok) ++passed;
  else ++failed;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}: ${line}`);
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
