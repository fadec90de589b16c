-- The Neovim 0.7 set-up of the author's guide without its key maps, and
-- with one thing more for the test: the first diagnostics that come for the
-- chapter are written to $VELDRANA_DIAGNOSTICS as JSON, and Neovim ends.
--
-- Run: VELDRANA_CHECK=.../veldrana-check VELDRANA_DIAGNOSTICS=out.json \
--        nvim --headless -n -i NONE -u init.lua STORY/dat/r01

-- Chapters written on Windows are CP932; those with a byte-order mark UTF-8.
vim.opt.fileencodings = { 'ucs-bom', 'utf-8', 'cp932' }

local check = os.getenv('VELDRANA_CHECK') or 'veldrana-check'
local out = os.getenv('VELDRANA_DIAGNOSTICS')

local function write_and_quit(err, result, ctx, config)
  vim.lsp.diagnostic.on_publish_diagnostics(err, result, ctx, config)
  if out == nil then
    return
  end
  local file = assert(io.open(out, 'w'))
  file:write(vim.fn.json_encode(result.diagnostics))
  file:close()
  vim.cmd('qall!')
end

vim.api.nvim_create_autocmd({ 'BufReadPost', 'BufNewFile' }, {
  pattern = { '*/dat/r0[0-5]', '*/profile.txt' },
  callback = function(args)
    -- The story folder is the one above dat/.
    local root = vim.fn.fnamemodify(args.file, ':p:h:h')
    if vim.fn.fnamemodify(args.file, ':t') == 'profile.txt' then
      root = vim.fn.fnamemodify(args.file, ':p:h')
    end
    local client = vim.lsp.start_client({
      name = 'veldrana-check',
      cmd = { check, '--lsp' },
      root_dir = root,
      handlers = { ['textDocument/publishDiagnostics'] = write_and_quit },
    })
    vim.lsp.buf_attach_client(args.buf, client)
  end,
})

-- A watchdog, so that a server that never answers fails the test rather
-- than holding it.
if out ~= nil then
  vim.defer_fn(function() vim.cmd('cquit 3') end, 60000)
end
