-- Every SQL path gives byte for byte what the C functions give on the shared prints.

-- Enrollment: each finger's impressions in order give CreateTemplate's Template (or none).
WITH made AS (
  SELECT set, finger, m.mode, quorix_enroll(image, width, height, m.mode ORDER BY impression) AS template
  FROM prints CROSS JOIN (VALUES (2), (1)) AS m(mode) GROUP BY set, finger, m.mode)
SELECT mode, count(made.template) AS enrolled,
       count(*) FILTER (WHERE made.template IS DISTINCT FROM r.template::bytea) AS different
FROM made FULL JOIN templates r USING (set, finger, mode) GROUP BY mode ORDER BY mode;

-- The three-argument form enrolls in mode 2.
SELECT count(*) FILTER (WHERE made.template IS DISTINCT FROM r.template::bytea) AS different
FROM (SELECT set, finger, quorix_enroll(image, width, height ORDER BY impression) AS template
      FROM prints GROUP BY set, finger) made
LEFT JOIN templates r ON r.set = made.set AND r.finger = made.finger AND r.mode = 2;

-- FP codes, in both modes.
SELECT f.mode, count(*) AS fp_codes,
       count(*) FILTER (WHERE quorix_fp_code(p.image, p.width, p.height, f.mode) <> f.fp_code) AS different
FROM prints p JOIN fp_codes f USING (set, finger, impression) GROUP BY f.mode ORDER BY f.mode;
SELECT count(*) FILTER (WHERE quorix_fp_code(p.image, p.width, p.height) <> f.fp_code) AS default_mode_different
FROM prints p JOIN fp_codes f USING (set, finger, impression) WHERE f.mode = 2;

-- Identification with an image probe (prepared again whenever the probe changes from row to
-- row) and with an FP code probe, against every Template of the probe's set.
SELECT mode, count(*) AS pairs,
       count(*) FILTER (WHERE image_score <> identify_find) AS image_probe_different,
       count(*) FILTER (WHERE fp_code_score <> verify_fp_code) AS fp_code_probe_different,
       count(*) FILTER (WHERE fp_code_verified <> verify_fp_code) AS verify_fp_code_different,
       count(*) FILTER (WHERE identify_find > 0) AS scored_above_zero
FROM (SELECT s.mode, s.identify_find, s.verify_fp_code,
             quorix_identify_score(q.image, q.width, q.height, q.template, q.mode) AS image_score,
             quorix_identify_score(q.fp_code, q.template) AS fp_code_score,
             quorix_verify_fp_code(q.fp_code, q.template) AS fp_code_verified
      FROM scores s,
           LATERAL (SELECT p.image, p.width, p.height, t.template::bytea AS template, f.fp_code, s.mode
                    FROM prints p, templates t, fp_codes f
                    WHERE p.set = s.set AND p.finger = s.finger AND p.impression = s.impression
                      AND t.set = s.set AND t.finger = s.template_finger AND t.mode = s.mode
                      AND f.set = s.set AND f.finger = s.finger AND f.impression = s.impression
                      AND f.mode = s.mode OFFSET 0) q
      ORDER BY s.mode, s.set, s.finger, s.impression) scored
GROUP BY mode ORDER BY mode;

-- Verify scores a probe against its own finger's Template as IdentifyFind does.
SELECT count(*) AS genuine_pairs,
       count(*) FILTER (WHERE quorix_verify(p.image, p.width, p.height, t.template, s.mode) <> s.identify_find)
         AS different
FROM scores s JOIN prints p USING (set, finger, impression)
JOIN templates t ON t.set = s.set AND t.finger = s.template_finger AND t.mode = s.mode
WHERE s.finger = s.template_finger AND s.mode = 2;

-- Quality and the domain's check on every Template.
SELECT count(*) AS templates, min(quorix_template_quality(template)) BETWEEN 1 AND 100 AS quality_in_range,
       bool_and(quorix_template_check(template)) AS all_sound
FROM templates;

-- A gallery of copies under distinct ids, searched with one constant probe: a parallel scan
-- (each worker prepares the probe itself) ranks exactly as a serial one, ties by id.
CREATE TABLE gallery (id text PRIMARY KEY, template quorix_template NOT NULL);
INSERT INTO gallery
SELECT format('%s-%s-%s', t.set, t.finger, c), t.template
FROM templates t CROSS JOIN generate_series(1, 40) AS c WHERE t.mode = 2;
ANALYZE gallery;
SELECT image AS probe_image, width AS probe_width, height AS probe_height
FROM prints WHERE set = 'fvc2002_db1_b' AND finger = 103 AND impression = 7 \gset
CREATE TABLE serial_ranking AS
SELECT id, quorix_identify_score(:'probe_image', :probe_width, :probe_height, template) AS score
FROM gallery ORDER BY score DESC, id LIMIT 50;
SET parallel_setup_cost = 0;
SET parallel_tuple_cost = 0;
SET min_parallel_table_scan_size = 0;
SET max_parallel_workers_per_gather = 2;
CREATE FUNCTION plan_of(query text) RETURNS SETOF text LANGUAGE plpgsql AS $$
DECLARE line text;
BEGIN
  FOR line IN EXECUTE 'EXPLAIN (COSTS OFF) ' || query LOOP RETURN NEXT line; END LOOP;
END $$;
SELECT count(*) FILTER (WHERE line LIKE '%Parallel Seq Scan on gallery%') AS parallel_scans
FROM plan_of(format('SELECT id, quorix_identify_score(%L, %s, %s, template) AS score FROM gallery '
                    'ORDER BY score DESC, id LIMIT 50', :'probe_image', :probe_width, :probe_height)) AS line;
CREATE TABLE parallel_ranking AS
SELECT id, quorix_identify_score(:'probe_image', :probe_width, :probe_height, template) AS score
FROM gallery ORDER BY score DESC, id LIMIT 50;
RESET ALL;
SELECT (SELECT count(*) FROM serial_ranking) AS ranked, max(score) AS best,
       (SELECT count(*) FROM (TABLE serial_ranking EXCEPT TABLE parallel_ranking) d) AS different
FROM serial_ranking;
-- The best copies are the probe's own finger's.
SELECT DISTINCT split_part(id, '-', 2) AS finger FROM serial_ranking WHERE score = (SELECT max(score) FROM serial_ranking);
