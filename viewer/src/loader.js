// Starts the viewer from the modules written into the page: each module
// becomes a blob: URL, its "kovex-module:NAME" imports replaced by the
// blob: URLs of the modules it needs (listed before it), and the entry
// module is imported. Nothing leaves the page.
(function startViewer() {
  'use strict';
  function fail(error) {
    console.error('kovex viewer:', error);
    var status = document.getElementById('status');
    if (status) status.textContent = 'The product could not be shown: ' + (error && error.message ? error.message : error);
    document.body.dataset.failed = 'true';
  }
  try {
    var bundle = JSON.parse(document.getElementById('kovex-modules').textContent);
    var urls = {};
    bundle.modules.forEach(function (module) {
      var source = module.source;
      module.dependencies.forEach(function (dependency) {
        source = source.split('"kovex-module:' + dependency + '"').join(JSON.stringify(urls[dependency]));
      });
      urls[module.name] = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
    });
    import(urls[bundle.entry]).then(function (viewer) { return viewer.start(); }).catch(fail);
  } catch (error) {
    fail(error);
  }
})();
