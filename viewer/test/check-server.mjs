// Checks what kovex view --serve answers besides the page: HEAD of the page,
// a 404 for any other path, a 405 for other methods.
//
//   node check-server.mjs URL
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
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
